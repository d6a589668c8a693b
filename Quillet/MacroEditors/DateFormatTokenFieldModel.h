#pragma once

#include "Quillet/Macros/DateFormatTokens.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Quillet {

class JtSnippetMacroInterpreter;

// Which token table a custom format offers.
enum class CustomFormatType { date, time };

// One element of a custom format as the field shows it: a pattern ("%" and a run of one
// letter) or free text, which holds ":" and "=" as themselves.
struct FormatElement {
    enum class Kind { token, text };
    Kind kind;
    QString text;
    friend bool operator==(const FormatElement&, const FormatElement&) = default;
};

// A pattern offered in a token's menu.
struct FormatTokenChoice {
    QString example;
    QString pattern; // with the leading "%"
};

// The custom-format field without its widget: the elements, the insertion point and the
// edits. Positions count UTF-16 units of the shown text, in which every token is one unit.
// Main thread.
class DateFormatTokenFieldModel : public QObject {
    Q_OBJECT
public:
    DateFormatTokenFieldModel(const JtSnippetMacroInterpreter& interpreter, CustomFormatType type,
                              QObject* parent = nullptr);

    CustomFormatType type() const { return m_type; }
    // An outside change: shows the format and emits nothing.
    void setFormat(const QString& format);
    // The format the elements stand for; it reads back into the same elements.
    QString format() const;

    const QList<FormatElement>& elements() const { return m_elements; }
    // The shown text: one object replacement character per token.
    QString shownText() const;
    qsizetype length() const { return shownText().size(); }
    qsizetype cursor() const { return m_cursor; }
    void setCursor(qsizetype position);
    // The element a position falls in (the count past the last one).
    qsizetype elementIndexAt(qsizetype position) const;
    // Where an element starts in the shown text.
    qsizetype elementStart(qsizetype index) const;

    // A known pattern shows as a chip with its example; any other as plain text.
    static bool isKnownToken(const FormatElement& element);
    static QString example(const FormatElement& element);

    // Typing; false (nothing changes) for text with "%", which the format cannot hold.
    bool insertText(const QString& text);
    void backspace();
    void deleteForward();
    void moveLeft() { setCursor(previousBoundary(m_cursor)); }
    void moveRight() { setCursor(nextBoundary(m_cursor)); }

    // The add menu: one group per item; its first pattern is appended at the end.
    const QList<FormatTokenGroup>& groups() const;
    void addToken(const QString& pattern);
    // A token's menu: the patterns of its group; empty for free text or an unknown pattern.
    QList<FormatTokenChoice> choicesFor(qsizetype index) const;
    std::optional<QString> groupLabel(qsizetype index) const;
    // Puts another pattern of its group in place of the token at `index`; false when no
    // token stands there.
    bool replaceToken(qsizetype index, const QString& pattern);

signals:
    // Every change the user makes, with the new format.
    void formatEdited(const QString& format);
    // Anything shown changed (the cursor included).
    void changed();

private:
    const FormatTokenTable& table() const;
    void removeRange(qsizetype from, qsizetype to);
    void normalise();
    void edited();
    qsizetype previousBoundary(qsizetype position) const;
    qsizetype nextBoundary(qsizetype position) const;

    const JtSnippetMacroInterpreter& m_interpreter;
    CustomFormatType m_type;
    QList<FormatElement> m_elements;
    qsizetype m_cursor = 0;
};

} // namespace Quillet
