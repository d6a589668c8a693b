#pragma once

#include "Platform/Text/TextAttributes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace Platform {

// The list table of an RTF text: list definitions by \listid with a marker style per level,
// and the \ls numbers that paragraphs name, which point at a definition. Also what both the
// reader and the writer need to know of list markers.
class RtfLists {
public:
    using ListStyle = TextAttributes::ListStyle;

    // One \listlevel as a file gives it: \levelnfc (-1 when absent), the \leveltext (its
    // length byte first; the numbers of levels appear as U+0000 ... U+0008) and the marker name
    // that the other platform adds ("{disc}", "{decimal}.").
    struct Level {
        int numberFormat = -1;
        QString text;
        QString marker;
    };

    // A file holds at most a few lists; more are ignored.
    static constexpr int MaximumLists = 4096;

    void addList(int listId, const QList<ListStyle>& levels);
    void addOverride(int ls, int listId);
    // The style of level `levelIndex` (0-based) of the list that \ls `ls` names; none when the
    // file does not define it.
    std::optional<ListStyle> style(int ls, int levelIndex) const;

    static ListStyle levelStyle(const Level& level);
    // The style that the visible marker text of an item ("1.", "•", "b)") shows.
    static ListStyle markerStyle(const QString& marker);

    // For writing: the \levelnfc number, the other platform's marker name ("disc"), the
    // marker character of a bullet, and the visible marker of the item numbered `number`.
    static int numberFormat(ListStyle style);
    static QString markerName(ListStyle style);
    static QChar bullet(ListStyle style);
    static QString markerText(ListStyle style, int number);

private:
    QHash<int, QList<ListStyle>> m_lists;
    QHash<int, int> m_overrides;
};

} // namespace Platform
