#pragma once

#include <QColor>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextListFormat>
#include <optional>

class QTextCursor;

namespace Quillet {

// The state of the format bar at the selection and the formats its controls apply, without
// a widget.
class EditorFormatModel {
public:
    enum class Alignment { natural, left, centre, right, justified };
    enum class List { none, bullet, numbered };

    struct State {
        QString fontFamily;
        int pointSize = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        std::optional<QColor> color; // none: the system's text colour
        Alignment alignment = Alignment::natural;
        List list = List::none;
        bool operator==(const State&) const = default;
    };
    static State state(const QTextCursor& cursor);

    static constexpr int MinimumPointSize = 1;
    static constexpr int MaximumPointSize = 288;

    // Formats to merge into the selection (or the typing format).
    static QTextCharFormat fontFamily(const QString& family);
    static QTextCharFormat pointSize(int size);
    static QTextCharFormat bold(bool on);
    static QTextCharFormat italic(bool on);
    static QTextCharFormat underline(bool on);
    static QTextCharFormat color(const QColor& color);
    static Qt::Alignment alignmentFlags(Alignment alignment);
    // Puts the selected paragraphs into a list of that kind, or out of any list; one undo step.
    static void setList(QTextCursor& cursor, List list);
    // A link on the selection, or on the link at the caret; an empty address removes it. False
    // (and nothing changed) for an address that is no URL.
    static bool setLink(QTextCursor& cursor, const QString& address);
    // The address of the link at the caret, empty when there is none.
    static QString link(const QTextCursor& cursor);
};

} // namespace Quillet
