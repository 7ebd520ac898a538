/*
 * Reads HEIC/HEIF pictures through libheif. Decoding and the size query both begin by opening the
 * bytes as a HeifPrimary, which gives up at the first step libheif refuses. The decoder then asks
 * for RGBA pixels and copies them into a QImage, while the size query needs no more than the
 * handle. A libheif error ends as an empty result, not as an exception.
 */
#include <cstdint>
#include <memory>

#include <libheif/heif.h>

#include "services/photos/heif_pictures.h"

namespace dazz {
namespace {

// The primary picture of HEIC/HEIF bytes, opened but not decoded. The bytes must outlive it.
struct HeifPrimary
{
    // Declared before handle because members are destroyed in reverse order: the handle is
    // released first, then its context.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{nullptr,
                                                                        &heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{
        nullptr, &heif_image_handle_release};

    // None for other bytes or a file libheif cannot read.
    static std::optional<HeifPrimary> open(const QByteArray &bytes)
    {
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        // Only a definite no stops here; an unsure answer goes on and the read below decides.
        if (bytes.size() < 12 || heif_check_filetype(data, int(bytes.size())) == heif_filetype_no)
            return std::nullopt;
        HeifPrimary primary;
        primary.context.reset(heif_context_alloc());
        // The context keeps pointing into the caller's bytes, and decoding may still read from
        // them.
        if (heif_context_read_from_memory_without_copy(
                primary.context.get(), data, bytes.size(), nullptr)
                .code
            != heif_error_Ok)
            return std::nullopt;
        heif_image_handle *rawHandle = nullptr;
        if (heif_context_get_primary_image_handle(primary.context.get(), &rawHandle).code
            != heif_error_Ok)
            return std::nullopt;
        primary.handle.reset(rawHandle);
        return primary;
    }
};

} // namespace

bool heifPicturesSupported()
{
    return true;
}

std::optional<QImage> decodeHeif(const QByteArray &bytes)
{
    const std::optional<HeifPrimary> primary = HeifPrimary::open(bytes);
    if (!primary)
        return std::nullopt;
    heif_image *rawImage = nullptr;
    // Interleaved RGBA puts the four channels in one plane in the byte order that Format_RGBA8888
    // expects below.
    if (heif_decode_image(primary->handle.get(),
                          &rawImage,
                          heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA,
                          nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage,
                                                                           &heif_image_release);
    // Rows may be padded, so the row length comes from libheif: 101 pixels take 404 bytes, yet the
    // stride can be larger.
    int stride = 0;
    const uint8_t *pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return std::nullopt;
    // a deep copy: the pixels belong to the libheif image
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

std::optional<QSize> heifSize(const QByteArray &bytes)
{
    const std::optional<HeifPrimary> primary = HeifPrimary::open(bytes);
    if (!primary)
        return std::nullopt;
    return QSize(heif_image_handle_get_width(primary->handle.get()),
                 heif_image_handle_get_height(primary->handle.get()));
}

} // namespace dazz
