#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace dazz {

// HEIC/HEIF pictures (phones' default), which Qt has no reader for, through libheif. A build
// without libheif (it is optional on Windows) reads none of them, so such a picture is refused
// as unreadable, like any other. Any thread.
bool heifPicturesSupported();

// The primary picture, upright (libheif applies its rotation and mirroring); none for other
// bytes or when it does not decode.
std::optional<QImage> decodeHeif(const QByteArray &bytes);

// The primary picture's stored size, read without decoding it; none for other bytes.
std::optional<QSize> heifSize(const QByteArray &bytes);

} // namespace dazz
