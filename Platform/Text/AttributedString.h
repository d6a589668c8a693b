#pragma once

// AttributedString: rich text as a value.
//
//   AttributedString text(u"Hello"_s, attributes);   // a string with attributes over its length
//   text.string(); text.length();                    // the UTF-16 string ('\n' ends a paragraph)
//   text.attributesAt(2, &effective);                // attributes of one character and their run
//   text.runs(range);                                // attributes over a range, run by run
//   text.replace(range, u"new"_s);                   // takes the attributes at range.location
//   text.replace(range, otherAttributedString);
//   text.append(other); text.insert(3, other); text.remove(range);
//   text.substring(range);                           // a new value
//   text.setAttributes(attributes, range);           // replace; addAttributes() merges
//   text.attachments(range);                         // each U+FFFC with its TextAttachment
//   AttributedString::fromAttachment(attachment, attributes);
//   text.document();                                 // read-only QTextDocument, e.g. for a view
//   AttributedString::fromTextDocument(document);    // flattens tables and frames to paragraphs
//
// A list item is a paragraph with a list style and level (TextAttributes::setListStyle);
// document() shows consecutive items as QTextLists.
//
// Ranges (TextRange) and positions count UTF-16 code units. A paragraph ends with '\n';
// '\r' and U+2029 given in a string become '\n' one for one, so lengths never change under
// conversion. U+2028 is a line break inside a paragraph. Every character carries character
// attributes and the attributes of its paragraph (TextAttributes); the '\n' that ends a
// paragraph carries the attributes of the character before it, or of the empty paragraph.
//
// An attachment is one U+FFFC character whose attributes hold a TextAttachment: an image
// or file (name, bytes, type, display size) or a payload of a later layer. A layer adds its
// own attachment by deriving from TextAttachmentPayload:
//
//   class MacroTextAttachment : public Platform::TextAttachmentPayload { ... };
//   auto token = std::make_shared<MacroTextAttachment>(...);
//   text.replace(range, AttributedString::fromAttachment(TextAttachment::payload(token), attrs));
//   for (const auto& found : text.attachments())
//       if (auto macro = found.attachment.payloadAs<MacroTextAttachment>()) ...
//
// Copies share the document until one of them changes (copy on write), so a copy is cheap.
// One value must not be used from two threads at once; separate copies may.

#include "Platform/Text/TextAttachment.h"
#include "Platform/Text/TextAttributes.h"
#include "Platform/Text/TextRange.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

namespace Platform {

class AttributedString {
public:
    struct Run {
        TextRange range;
        TextAttributes attributes;
    };
    struct AttachmentAt {
        qsizetype position = 0;
        TextAttachment attachment;
        TextAttributes attributes;
    };

    AttributedString();
    explicit AttributedString(const QString& string, const TextAttributes& attributes = {});
    static AttributedString fromAttachment(const TextAttachment& attachment, const TextAttributes& attributes = {});
    // A copy of a text document; tables and frames become plain paragraphs, list items keep
    // their list style and level.
    static AttributedString fromTextDocument(const QTextDocument& document);
    // Builds a text run by run (the readers use it): each run's paragraph attributes apply to
    // the paragraph in which that run ends with '\n', or to the last paragraph.
    static AttributedString fromRuns(const QList<std::pair<QString, TextAttributes>>& runs);

    QString string() const;
    qsizetype length() const;
    bool isEmpty() const { return length() == 0; }
    TextRange fullRange() const { return {0, length()}; }

    // The attributes of the character at `position` (0 <= position < length()); `effective`
    // receives the longest range around it with the same attributes. Out of range: none.
    TextAttributes attributesAt(qsizetype position, TextRange* effective = nullptr) const;
    // Runs of equal attributes covering `range` (clipped to the text), in order.
    QList<Run> runs(TextRange range) const;
    QList<Run> runs() const { return runs(fullRange()); }

    // Out-of-range parts of a range are clipped to the text.
    void replace(TextRange range, const QString& string);
    void replace(TextRange range, const AttributedString& text);
    void insert(qsizetype position, const AttributedString& text) { replace({position, 0}, text); }
    void append(const AttributedString& text) { replace({length(), 0}, text); }
    void append(const QString& string, const TextAttributes& attributes);
    void remove(TextRange range) { replace(range, QString()); }
    AttributedString substring(TextRange range) const;

    // Character attributes are replaced (or merged) over the range; paragraph attributes, when
    // `attributes` has any, on every paragraph that the range touches.
    void setAttributes(const TextAttributes& attributes, TextRange range);
    void addAttributes(const TextAttributes& attributes, TextRange range);

    QList<AttachmentAt> attachments(TextRange range) const;
    QList<AttachmentAt> attachments() const { return attachments(fullRange()); }
    bool hasAttachments() const { return !attachments().isEmpty(); }

    const QTextDocument& document() const;

    // Same string and same attributes at every position.
    bool operator==(const AttributedString& other) const;

private:
    explicit AttributedString(std::shared_ptr<QTextDocument> document);
    QTextDocument& mutableDocument();
    TextRange clipped(TextRange range) const;
    TextAttributes insertionAttributes(TextRange range) const;

    std::shared_ptr<QTextDocument> m_document;
};

} // namespace Platform
