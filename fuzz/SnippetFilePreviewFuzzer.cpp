// Any bytes as a snippet file for the preview: read, tokens labeled, and drawn as a small
// thumbnail (layout of tokens and pictures). No crash, no hang; a shown preview has a text.
#include "Glancer/PreviewThumbnail.h"
#include "Glancer/SnippetFilePreview.h"

#include "FuzzApplication.h"

#include <QImageReader>

#include <cstdint>
#include <cstdlib>

// Fontconfig keeps what it loads for the whole process; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    makeFuzzApplication(argc, argv);
    QImageReader::setAllocationLimit(64);
    // The fonts are loaded once, before the first input.
    Quillet::PreviewThumbnail::render(Quillet::SnippetFilePreview{}, 32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Quillet::SnippetFilePreviewReader reader(Quillet::displayOnlyInterpreter());
    const auto preview = reader.parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!preview)
        return 0;
    if (Quillet::PreviewThumbnail::render(*preview, 32).size() != QSize(32, 32))
        std::abort();
    return 0;
}
