/*
 * Keeps rich text in a shared QTextDocument and edits it as a value. Reading goes through
 * visitSegments(), which cuts the document into pieces of one format each; runs() joins equal
 * neighbours again. Building goes through DocumentBuilder, which appends text and formats a
 * paragraph as text enters it or ends it. Changes to a range clip it first, then call
 * mutableDocument(), which makes a private copy if another value shares the document, and finally
 * edit through a cursor and link the lists anew.
 */
#include "Platform/Text/AttributedString.h"

#include "Platform/Text/AttributedTextDocument.h"
#include "Platform/Text/TextLists.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace Platform {

namespace {

constexpr QChar kAttachmentCharacter = QChar::ObjectReplacementCharacter;

// '\r' and U+2029 end paragraphs in a text document, and frame markers are no text here;
// mapping them one for one keeps every length and range as the caller counted it.
bool needsNormalizing(QChar ch)
{
    return ch == u'\r' || ch == QChar::ParagraphSeparator || ch.unicode() == 0xFDD0 || ch.unicode() == 0xFDD1;
}

QString normalized(const QString& string)
{
    // Most text has none of them, and then the string is shared rather than copied.
    if (std::none_of(string.begin(), string.end(), needsNormalizing))
        return string;
    QString result = string;
    // Each character is mapped alone, so "\r\n" becomes two paragraph ends: "a\r\nb" turns into
    // "a\n\nb", still four characters.
    for (QChar& ch : result) {
        if (ch == u'\r' || ch == QChar::ParagraphSeparator)
            ch = u'\n';
        else if (ch.unicode() == 0xFDD0 || ch.unicode() == 0xFDD1)
            ch = QChar::ReplacementCharacter;
    }
    return result;
}

// One piece of a document: the text of a fragment, or the '\n' that ends a paragraph. Its
// text is taken only by the visitors that need it.
struct Segment {
    qsizetype position;
    qsizetype length;
    QTextFragment fragment; // invalid for a paragraph end
    QTextCharFormat character;
    QTextBlockFormat paragraph;

    QString text() const
    {
        if (!fragment.isValid())
            return QStringLiteral("\n");
        // A clipped segment can start inside its fragment: position 7 in a fragment that starts at
        // 5 skips two characters.
        return fragment.text().mid(position - fragment.position(), length);
    }
};

QTextCharFormat separatorFormat(const QTextBlock& block)
{
    // The paragraph's own character format counts only when it holds no text; otherwise the last
    // non-empty fragment overrides it.
    QTextCharFormat last = block.charFormat();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && fragment.length() > 0)
            last = fragment.charFormat();
    }
    return last;
}

// Visits the segments that overlap [from, to), clipped to it, in order. The visitor returns
// false to stop.
template <typename Visitor>
void visitSegments(const QTextDocument& document, qsizetype from, qsizetype to, Visitor&& visit)
{
    if (from >= to)
        return;
    for (QTextBlock block = document.findBlock(int(from)); block.isValid(); block = block.next()) {
        const qsizetype blockStart = block.position();
        if (blockStart >= to)
            return;
        const QTextBlockFormat paragraph = TextLists::paragraphFormat(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // With a range of 15 to 30, a fragment from 10 to 20 is visited as 15 to 20. One that
            // lies outside gives start >= end and is skipped.
            const qsizetype start = std::max<qsizetype>(fragment.position(), from);
            const qsizetype end = std::min<qsizetype>(fragment.position() + fragment.length(), to);
            if (start >= end)
                continue;
            if (!visit(Segment{start, end - start, fragment, fragment.charFormat(), paragraph}))
                return;
        }
        // A block's length includes its separator: "abc" at position 10 has length 4 and its
        // separator at 13. The last block's separator is no part of the text, so it is not
        // visited.
        const qsizetype separator = blockStart + block.length() - 1;
        if (block.next().isValid() && separator >= from && separator < to) {
            if (!visit(Segment{separator, 1, QTextFragment(), separatorFormat(block), paragraph}))
                return;
        }
    }
}

TextAttributes withoutAttachment(TextAttributes attributes)
{
    attributes.clearAttachment();
    return attributes;
}

// Inserts `text` at the cursor; only U+FFFC characters keep an attachment of `attributes`.
void insertText(QTextCursor& cursor, const QString& text, const TextAttributes& attributes)
{
    if (!attributes.attachment()) {
        cursor.insertText(text, attributes.charFormat());
        return;
    }
    // The text is cut into stretches that are all U+FFFC or have none. "ab", U+FFFC, "c" makes
    // three insertions, and only the middle one carries the attachment.
    const QTextCharFormat plain = withoutAttachment(attributes).charFormat();
    qsizetype start = 0;
    while (start < text.size()) {
        const bool attachment = text.at(start) == kAttachmentCharacter;
        qsizetype end = start + 1;
        while (end < text.size() && (text.at(end) == kAttachmentCharacter) == attachment)
            ++end;
        cursor.insertText(text.mid(start, end - start), attachment ? attributes.charFormat() : plain);
        start = end;
    }
}

// Appends text run by run at the end of a document. The paragraph attributes of the run that
// ends a paragraph (or of the last run) become that paragraph's.
class DocumentBuilder {
public:
    explicit DocumentBuilder(QTextDocument& document)
        : m_document(document)
        , m_cursor(&document)
    {
        // One edit: outside of one, every move and insertion lays out the whole paragraph again.
        m_cursor.beginEditBlock();
        // A new cursor stands at 0, which already is the end of an empty document.
        if (!document.isEmpty())
            m_cursor.movePosition(QTextCursor::End);
        m_start = m_cursor.position();
        m_lists = m_cursor.block().textList() != nullptr;
    }
    // The edit stays open until the builder is destroyed, so that must happen before anyone else
    // uses the document.
    ~DocumentBuilder()
    {
        // Lists change only where list items are added or the paragraph appended to is one.
        if (m_lists)
            TextLists::link(m_document, m_start, m_cursor.position());
        m_cursor.endEditBlock();
    }
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    // May be called many times, and a paragraph can be made of several calls. "ab\ncd" fills and
    // formats the current paragraph with "ab", starts another and leaves the cursor after "cd",
    // where the next call goes on.
    void append(const QString& text, const TextAttributes& attributes)
    {
        m_lists = m_lists || attributes.listStyle() != TextAttributes::ListStyle::None;
        qsizetype start = 0;
        while (start <= text.size()) {
            const qsizetype newline = text.indexOf(u'\n', start);
            const qsizetype end = newline < 0 ? text.size() : newline;
            if (end > start)
                insertText(m_cursor, text.mid(start, end - start), attributes);
            // Each run that adds to the paragraph sets its format again, so the last one wins.
            // After "ab\n" the new paragraph stays unformatted until a later run adds something to
            // it.
            if (end > start || newline >= 0)
                m_cursor.setBlockFormat(attributes.blockFormat());
            if (newline < 0)
                return;
            // Length 1 means that the paragraph is empty. Its '\n' then has no character before it
            // to take attributes from, so they are stored in the block, where separatorFormat()
            // finds them.
            if (m_cursor.block().length() == 1)
                m_cursor.setBlockCharFormat(withoutAttachment(attributes).charFormat());
            // The default formats are passed explicitly because insertBlock() without arguments
            // would carry the previous paragraph's formats over.
            m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            start = newline + 1;
        }
    }

private:
    QTextDocument& m_document;
    QTextCursor m_cursor;
    // End of the document when the builder was opened; list linking covers the text from here on.
    int m_start = 0;
    // Once set it stays set: a single list item among the runs makes the destructor link the whole
    // appended range.
    bool m_lists = false;
};

std::shared_ptr<QTextDocument> newDocument() { return std::make_shared<AttributedTextDocument>(); }

std::shared_ptr<QTextDocument> copyOf(const QTextDocument& source, qsizetype from, qsizetype to)
{
    auto document = newDocument();
    // Destroyed on return, which closes the edit before the caller gets the document.
    DocumentBuilder builder(*document);
    // Paragraph ends arrive as "\n" segments, and these make append() start the next paragraph.
    visitSegments(source, from, to, [&](const Segment& segment) {
        builder.append(segment.text(), TextAttributes(segment.character, segment.paragraph));
        return true;
    });
    return document;
}

// characterCount() includes the last block's separator, so an empty document counts 1 and has
// length 0 here.
qsizetype documentLength(const QTextDocument& document) { return document.characterCount() - 1; }

} // namespace

AttributedString::AttributedString()
    : m_document(newDocument())
{
}

AttributedString::AttributedString(std::shared_ptr<QTextDocument> document)
    : m_document(std::move(document))
{
}

AttributedString::AttributedString(const QString& string, const TextAttributes& attributes)
    : AttributedString()
{
    // The temporary builder dies at the end of this statement, which closes the edit.
    DocumentBuilder(*m_document).append(normalized(string), attributes);
}

AttributedString AttributedString::fromAttachment(const TextAttachment& attachment, const TextAttributes& attributes)
{
    TextAttributes withAttachment = attributes;
    withAttachment.setAttachment(attachment);
    return AttributedString(QString(kAttachmentCharacter), withAttachment);
}

AttributedString AttributedString::fromTextDocument(const QTextDocument& document)
{
    return AttributedString(copyOf(document, 0, documentLength(document)));
}

AttributedString AttributedString::fromRuns(const QList<std::pair<QString, TextAttributes>>& runs)
{
    AttributedString result;
    DocumentBuilder builder(*result.m_document);
    for (const auto& [text, attributes] : runs)
        builder.append(normalized(text), attributes);
    return result;
}

QString AttributedString::string() const
{
    QString result;
    result.reserve(length());
    // Block texts are joined by hand because toPlainText() would turn U+2028 into '\n' and
    // no-break spaces into plain ones. Three blocks give two '\n', which agrees with length().
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block != m_document->begin())
            result += u'\n';
        result += block.text();
    }
    return result;
}

qsizetype AttributedString::length() const { return documentLength(*m_document); }

TextAttributes AttributedString::attributesAt(qsizetype position, TextRange* effective) const
{
    // The effective range is then empty and lies at the nearest end: position 9 in a text of
    // length 5 gives {5, 0}.
    if (position < 0 || position >= length()) {
        if (effective)
            *effective = {std::clamp<qsizetype>(position, 0, length()), 0};
        return {};
    }
    // The longest range can cross fragments and paragraphs, so it is looked up in the joined runs
    // of the whole text. Callers that don't ask for it pay only for the one character below.
    if (effective) {
        for (const Run& run : runs()) {
            if (run.range.contains(position)) {
                *effective = run.range;
                return run.attributes;
            }
        }
    }
    TextAttributes result;
    visitSegments(*m_document, position, position + 1, [&](const Segment& segment) {
        result = TextAttributes(segment.character, segment.paragraph);
        return false;
    });
    return result;
}

QList<AttributedString::Run> AttributedString::runs(TextRange range) const
{
    const TextRange clip = clipped(range);
    QList<Run> result;
    visitSegments(*m_document, clip.location, clip.end(), [&](const Segment& segment) {
        TextAttributes attributes(segment.character, segment.paragraph);
        // Fragments and paragraph ends are separate segments. "abc" at 0 and its '\n' at 3 with
        // equal attributes become one run {0, 4}.
        if (!result.isEmpty() && result.last().attributes == attributes
            && result.last().range.end() == segment.position) {
            result.last().range.length += segment.length;
        } else {
            result.append(Run{{segment.position, segment.length}, std::move(attributes)});
        }
        return true;
    });
    return result;
}

TextRange AttributedString::clipped(TextRange range) const
{
    const qsizetype total = length();
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, total);
    // In a text of length 10, {8, 5} becomes {8, 2} and {-2, 5} becomes {0, 3}. A negative length
    // counts as 0, and the lower bound `start` keeps the result from having a negative length.
    const qsizetype end = std::clamp<qsizetype>(range.location + std::max<qsizetype>(range.length, 0), start, total);
    return {start, end - start};
}

TextAttributes AttributedString::insertionAttributes(TextRange range) const
{
    if (isEmpty())
        return {};
    // A replaced range passes on the attributes of its first character. A pure insertion takes
    // those of the character before it, so inserting at 5 reads position 4, while inserting at 0
    // reads position 0.
    qsizetype position = range.location;
    if (range.length == 0 && position > 0)
        --position;
    // Without this removal, text inserted after an image would carry the image's attachment too.
    return withoutAttachment(attributesAt(std::min(position, length() - 1)));
}

void AttributedString::replace(TextRange range, const QString& string)
{
    const TextRange clip = clipped(range);
    // Must be read before the removal below, which deletes the character that supplies them.
    const TextAttributes attributes = insertionAttributes(clip);
    // mutableDocument() can put another document in m_document, so the cursor has to be made from
    // its result. The clipped positions stay valid because the copy has the same length.
    QTextCursor cursor(&mutableDocument());
    cursor.beginEditBlock();
    cursor.setPosition(int(clip.location));
    cursor.setPosition(int(clip.end()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (!string.isEmpty())
        insertText(cursor, normalized(string), attributes);
    // Needed after a pure removal as well, since deleting a '\n' joins two paragraphs.
    TextLists::link(*m_document, int(clip.location), cursor.position());
    cursor.endEditBlock();
}

void AttributedString::replace(TextRange range, const AttributedString& text)
{
    const TextRange clip = clipped(range);
    // Hold the inserted document, which may be this one's.
    const std::shared_ptr<QTextDocument> inserted = text.m_document;
    // When a text is inserted into itself, the reference held above raises the use count over 1.
    // The edit then goes to a fresh copy, and the loop below reads the old document, which no
    // longer changes.
    QTextCursor cursor(&mutableDocument());
    cursor.beginEditBlock();
    cursor.setPosition(int(clip.location));
    cursor.setPosition(int(clip.end()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Text after the insertion stays in a paragraph of its own attributes.
    const QTextBlockFormat remainder = TextLists::paragraphFormat(cursor.block());

    bool first = true;
    for (QTextBlock block = inserted->begin(); block.isValid(); block = block.next()) {
        // The other document's lists are its own; the paragraph attributes name them.
        QTextBlockFormat paragraph = TextLists::paragraphFormat(block);
        // An inserted text that ends in '\n' has an empty last block, and the text after the
        // cursor moves into it. Inserting "x\n" at 3 in "abcdef" gives "abcx" and "def", and "def"
        // keeps the format saved in `remainder`.
        if (!first && block.length() == 1 && !block.next().isValid() && !cursor.atBlockEnd())
            paragraph = remainder;
        if (first) {
            // A paragraph takes the attributes of its first character.
            const bool hasMore = block.next().isValid();
            // In the middle of a paragraph the inserted text joins it and its format stays. An
            // empty insertion changes no format either.
            if (cursor.atBlockStart() && (block.length() > 1 || hasMore)) {
                cursor.setBlockFormat(paragraph);
                if (block.length() == 1)
                    cursor.setBlockCharFormat(block.charFormat());
            }
        } else {
            // Splits the paragraph at the cursor, so whatever followed the insertion point moves
            // along into the newest block.
            cursor.insertBlock(paragraph, block.charFormat());
        }
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                cursor.insertText(fragment.text(), fragment.charFormat());
        }
    }
    TextLists::link(*m_document, int(clip.location), cursor.position());
    cursor.endEditBlock();
}

void AttributedString::append(const QString& string, const TextAttributes& attributes)
{
    // If the string isn't empty, the builder also gives the paragraph at the old end of the text
    // the paragraph attributes passed here.
    DocumentBuilder(mutableDocument()).append(normalized(string), attributes);
}

AttributedString AttributedString::substring(TextRange range) const
{
    const TextRange clip = clipped(range);
    return AttributedString(copyOf(*m_document, clip.location, clip.end()));
}

namespace {

enum class FormatChange { Replace, Merge };

// Expects a non-empty, clipped range. `kept` has to be collected before the call, because Replace
// wipes the attachments from the character formats. No step inserts or removes characters, so
// positions hold throughout.
void changeAttributes(QTextDocument& document, const TextAttributes& attributes, TextRange range,
                      const QList<AttributedString::AttachmentAt>& kept, FormatChange change)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    const QTextCharFormat character = attributes.charFormat();
    // Replace drops character properties that `attributes` lacks; Merge leaves them as they are.
    if (change == FormatChange::Replace)
        cursor.setCharFormat(character);
    else
        cursor.mergeCharFormat(character);
    // Without this test, replacing only character attributes would reset the format of the
    // paragraphs touched.
    if (attributes.hasParagraphAttributes()) {
        if (change == FormatChange::Replace)
            cursor.setBlockFormat(attributes.blockFormat());
        else
            cursor.mergeBlockFormat(attributes.blockFormat());
    }
    // The '\n' of an empty paragraph keeps its attributes in the paragraph itself.
    for (QTextBlock block = document.findBlock(int(range.location)); block.isValid() && block.position() < range.end();
         block = block.next()) {
        // Only empty paragraphs inside the range pass. In "a\n\nb" with range {0, 4} that is the
        // block at 2. The last block is left out because its separator is no part of the text.
        if (block.length() != 1 || !block.next().isValid() || block.position() < range.location)
            continue;
        QTextCursor at(block);
        if (change == FormatChange::Replace)
            at.setBlockCharFormat(withoutAttachment(attributes).charFormat());
        else
            at.mergeBlockCharFormat(withoutAttachment(attributes).charFormat());
    }
    // An attachment character stays an attachment unless it is given another one.
    for (const auto& found : kept) {
        QTextCursor at(&document);
        at.setPosition(int(found.position));
        at.setPosition(int(found.position + 1), QTextCursor::KeepAnchor);
        // Holds nothing but the attachment, so merging it back leaves the new formatting of the
        // character in place.
        TextAttributes restored;
        restored.setAttachment(found.attachment);
        at.mergeCharFormat(restored.charFormat());
    }
    if (attributes.hasParagraphAttributes())
        TextLists::link(document, int(range.location), int(range.end()));
    cursor.endEditBlock();
}

} // namespace

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range)
{
    const TextRange clip = clipped(range);
    // Returning before mutableDocument() spares a shared document a needless copy.
    if (clip.length == 0)
        return;
    // New attributes that bring an attachment of their own replace the old ones, so nothing is
    // kept then.
    const auto kept = attributes.attachment() ? QList<AttachmentAt>() : attachments(clip);
    changeAttributes(mutableDocument(), attributes, clip, kept, FormatChange::Replace);
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range)
{
    const TextRange clip = clipped(range);
    if (clip.length == 0)
        return;
    // Nothing has to be kept here: merging leaves an attachment alone unless `attributes` has one.
    changeAttributes(mutableDocument(), attributes, clip, {}, FormatChange::Merge);
}

QList<AttributedString::AttachmentAt> AttributedString::attachments(TextRange range) const
{
    const TextRange clip = clipped(range);
    QList<AttachmentAt> result;
    visitSegments(*m_document, clip.location, clip.end(), [&](const Segment& segment) {
        // A cheap test that spares most segments the building of TextAttributes and of their text.
        if (!segment.character.hasProperty(TextAttributes::AttachmentProperty))
            return true;
        const TextAttributes attributes(segment.character, segment.paragraph);
        const auto attachment = attributes.attachment();
        if (!attachment)
            return true;
        const QString text = segment.text();
        // Neighbouring attachment characters can share one fragment. Two of them in a segment at 4
        // give entries at 4 and 5.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == kAttachmentCharacter)
                result.append(AttachmentAt{segment.position + i, *attachment, attributes});
        }
        return true;
    });
    return result;
}

const QTextDocument& AttributedString::document() const { return *m_document; }

// Each change has to go through here, or it would show up in other values that share the document.
// A copy leaves the old document to them, so references and cursors obtained earlier do not follow
// this value.
QTextDocument& AttributedString::mutableDocument()
{
    if (m_document.use_count() > 1)
        m_document = copyOf(*m_document, 0, length());
    return *m_document;
}

bool AttributedString::operator==(const AttributedString& other) const
{
    if (m_document == other.m_document)
        return true;
    if (length() != other.length() || string() != other.string())
        return false;
    // Runs are compared rather than fragments, because equal texts can be split into fragments
    // differently while runs() joins equal neighbours.
    const QList<Run> mine = runs();
    const QList<Run> theirs = other.runs();
    if (mine.size() != theirs.size())
        return false;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (mine[i].range != theirs[i].range || !(mine[i].attributes == theirs[i].attributes))
            return false;
    }
    return true;
}

} // namespace Platform
