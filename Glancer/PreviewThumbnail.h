#pragma once

#include <QImage>

namespace Quillet {

struct SnippetFilePreview;

// A snippet file as a file manager shows it among other files: a light page with the title,
// the abbreviation and the start of the text, tokens and pictures drawn as in the window.
class PreviewThumbnail {
public:
    // The page is laid out at this many logical pixels a side, then drawn at the size asked.
    static constexpr int PageSize = 256;
    static constexpr int MaximumSize = 4096;

    // A square picture `size` pixels a side (1 to MaximumSize).
    static QImage render(const SnippetFilePreview& preview, int size);
};

} // namespace Quillet
