/*
 * Recognises HEIF data by its first bytes and decodes the primary picture with libheif into a
 * QImage that owns its pixels. Decoding goes from context to image handle to pixel image, each
 * held by a smart pointer so that an early return releases what was already acquired. The pixel
 * limit is applied to the handle's size, before the costly decode. A failure at any step gives a
 * null image.
 */
#include "Platform/Images/HeifDecoder.h"

#include <array>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace Platform::Images {

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

} // namespace

bool looksLikeHeif(const QByteArray& data)
{
    // Bytes 4 to 7 hold the box type and bytes 8 to 11 the major brand, so fewer than 12 bytes
    // cannot match. The compatible brands after them are not consulted.
    if (data.size() < 12 || data.mid(4, 4) != "ftyp")
        return false;
    static constexpr std::array<const char*, 8> brands = {"heic", "heix", "heim", "heis",
                                                          "hevc", "hevx", "mif1", "msf1"};
    const QByteArray brand = data.mid(8, 4);
    for (const char* each : brands)
        if (brand == each)
            return true;
    return false;
}

QImage decodeHeif(const QByteArray& data, qint64 maximumPixels)
{
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return {};
    // The context reads straight from the caller's buffer, so `data` must stay unchanged until the
    // context is freed on return.
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    // The 64-bit product cannot overflow for int sizes. With a limit of 67108864, 8192 by 8192
    // just passes.
    if (width <= 0 || height <= 0 || width * height > maximumPixels)
        return {};
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int planeWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int planeHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    // A row shorter than four bytes per pixel would make the copy below read past it.
    if (!plane || planeWidth <= 0 || planeHeight <= 0 || stride < planeWidth * 4)
        return {};
    QImage result(planeWidth, planeHeight, QImage::Format_RGBA8888);
    if (result.isNull())
        return {};
    // Rows are copied singly because the source may be padded: a picture 3 pixels wide needs 12
    // bytes per row even where the stride is 16.
    for (int row = 0; row < planeHeight; ++row)
        std::memcpy(result.scanLine(row), plane + qsizetype(row) * stride, size_t(planeWidth) * 4);
    return result;
}

} // namespace Platform::Images
