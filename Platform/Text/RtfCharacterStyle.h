#pragma once

#include <QChar>

namespace Platform {

// Characters that no RTF word asks for and no page shows: the C0 and C1 controls but the tab.
inline bool isStrayControl(QChar ch)
{
    const char16_t unit = ch.unicode();
    return (unit < 0x20 && unit != u'\t') || (unit >= 0x7F && unit <= 0x9F);
}

// The character state of RTF text as its control words set it: table indexes, sizes in
// half points (and thousandths of a point), and flags. -1 and 0 mean "not given".
struct RtfCharacterStyle {
    int font = -1;
    int halfPoints = -1;
    int milliPoints = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = 0;
    int background = 0;
    int underlineColor = 0;
    int strikeColor = 0;
    int vertical = 0; // 1 superscript, 2 subscript
    bool operator==(const RtfCharacterStyle&) const = default;
};

} // namespace Platform
