#include "services/photos/heif_pictures.h"

// The build without libheif: no bytes are a HEIC/HEIF picture it can read.

namespace dazz {

bool heifPicturesSupported()
{
    return false;
}

std::optional<QImage> decodeHeif(const QByteArray &)
{
    return std::nullopt;
}

std::optional<QSize> heifSize(const QByteArray &)
{
    return std::nullopt;
}

} // namespace dazz
