#pragma once

#include <QString>
#include <QTextCursor>
#include <optional>

class QTextDocument;

namespace Quillet {

// Finding text in the snippet, without a widget: the next or previous match from a place,
// wrapping around, and how many matches there are.
class EditorFindModel {
public:
    struct Match {
        int start = 0;
        int end = 0;
        bool operator==(const Match&) const = default;
    };
    static std::optional<Match> find(const QTextDocument& document, const QString& text,
                                     const QTextCursor& from, bool backwards);
    static int count(const QTextDocument& document, const QString& text);
    // "2 of 5", "Not found" or nothing for an empty search.
    static QString status(const QTextDocument& document, const QString& text,
                          const std::optional<Match>& match);
};

} // namespace Quillet
