/*
 * Searches a QTextDocument and reports matches as start and end positions, leaving the document
 * and the caller's cursor unchanged. The same plain, case-insensitive document.find serves find,
 * count and status, and no result is kept between calls, so each answer reflects the text as it is
 * now.
 */
#include "EditorFindModel.h"

#include <QCoreApplication>
#include <QTextDocument>

namespace Quillet {

std::optional<EditorFindModel::Match> EditorFindModel::find(const QTextDocument& document,
                                                            const QString& text, const QTextCursor& from,
                                                            bool backwards)
{
    if (text.isEmpty())
        return std::nullopt;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor start(from);
    // Searching forward from a match goes past it, backward from its start.
    if (backwards)
        start.setPosition(from.selectionStart());
    else
        start.setPosition(from.selectionEnd());
    QTextCursor found = document.find(text, start, flags);
    if (found.isNull()) {
        // Nothing was left in that direction, so the search runs once more from the far end. A
        // sole match that is already selected is found again this way.
        QTextCursor wrapped(const_cast<QTextDocument*>(&document));
        wrapped.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        found = document.find(text, wrapped, flags);
    }
    if (found.isNull())
        return std::nullopt;
    return Match{found.selectionStart(), found.selectionEnd()};
}

int EditorFindModel::count(const QTextDocument& document, const QString& text)
{
    if (text.isEmpty())
        return 0;
    int matches = 0;
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // Each search resumes at the end of the last match, so matches never overlap: "aa" in "aaaa"
    // counts 2.
    while (!(cursor = document.find(text, cursor)).isNull())
        ++matches;
    return matches;
}

QString EditorFindModel::status(const QTextDocument& document, const QString& text,
                                const std::optional<Match>& match)
{
    if (text.isEmpty())
        return {};
    if (!match)
        return QCoreApplication::translate("EditorFindBar", "Not found");
    int index = 0;
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // The match's number comes from walking from the top to its start. With matches at 0, 10 and
    // 20, a match starting at 10 gives "2 of 3".
    while (!(cursor = document.find(text, cursor)).isNull()) {
        ++index;
        if (cursor.selectionStart() == match->start)
            break;
    }
    return QCoreApplication::translate("EditorFindBar", "%1 of %2").arg(index).arg(count(document, text));
}

} // namespace Quillet
