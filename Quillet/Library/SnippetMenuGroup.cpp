/*
 * Turns a flat list of found snippets into the titled groups a menu shows. One pass files each
 * snippet under its folder's title and notes at which result each group was last fed; the groups
 * are then ordered by those positions and their entries by lowercased title. Long titles are cut
 * at grapheme boundaries, so a cut does not part a letter from its combining accent.
 */
#include "SnippetMenuGroup.h"

#include "JtCategory.h"
#include "JtSnippet.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <numeric>

namespace Quillet {

namespace {

constexpr int menuTitleCharacters = 26;

} // namespace

QString SnippetMenuGroup::shortenedTitle(const QString& title)
{
    // Cheap for the usual short title: fewer UTF-16 units than the limit means fewer characters.
    if (title.size() < menuTitleCharacters)
        return title;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    // Counted in UTF-16 units. A title of exactly 26 plain letters leaves the loop with 26, its
    // full size, and still gets the ellipsis.
    qsizetype end = 0;
    for (int count = 0; count < menuTitleCharacters; ++count) {
        end = finder.toNextBoundary();
        if (end == -1)
            return title; // fewer than 26 characters
    }
    return title.left(end) + QChar(0x2026);
}

QList<SnippetMenuGroup> SnippetMenuGroup::group(const QList<JtSnippet*>& results,
                                                const QString& noFolderTitle)
{
    QList<SnippetMenuGroup> groups;
    QHash<QString, qsizetype> byTitle;
    QList<qsizetype> lastSeen; // per group: the position of its last snippet in the results
    for (qsizetype i = 0; i < results.size(); ++i) {
        JtSnippet* snippet = results[i];
        if (!snippet)
            continue;
        JtCategory* folder = snippet->category();
        const QString title = folder ? folder->title() : noFolderTitle;
        auto it = byTitle.find(title);
        if (it == byTitle.end()) {
            // An index, because appending to groups may move its elements.
            it = byTitle.insert(title, groups.size());
            groups.append({title, {}});
            lastSeen.append(i);
        }
        groups[*it].snippets.append({shortenedTitle(snippet->title()), snippet->formatted(),
                                     snippet->abbreviation(), snippet->objectID()});
        // Titles A, B, A give positions 2 for A and 1 for B, so B comes out first. No two groups
        // share a position, so the sort has no ties.
        lastSeen[*it] = i;
    }
    // A group moves behind the others each time it takes a snippet.
    QList<qsizetype> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return lastSeen[a] < lastSeen[b]; });
    QList<SnippetMenuGroup> ordered;
    ordered.reserve(groups.size());
    for (const qsizetype index : order) {
        SnippetMenuGroup& g = groups[index];
        std::stable_sort(g.snippets.begin(), g.snippets.end(),
                         [](const SnippetMenuEntry& a, const SnippetMenuEntry& b) {
                             return a.title.toLower() < b.title.toLower();
                         });
        ordered.append(std::move(g));
    }
    return ordered;
}

} // namespace Quillet
