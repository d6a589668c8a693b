#pragma once

namespace Platform {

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
