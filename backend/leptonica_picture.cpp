/*
 * Decodes picture bytes to grey through Leptonica and vets them beforehand at little cost.
 * checkPictureHeader goes from the first bytes to readPictureHeader and then to the pixel count,
 * and requirePicture turns its verdict into an HttpFailure.
 */
#include "leptonica_picture.h"

#include <leptonica/allheaders.h>

#include "json_helpers.h"

namespace dazz::backend {

PixPtr::~PixPtr()
{
    if (pix)
        pixDestroy(&pix);
}

PixPtr decodeGrayPicture(std::string_view bytes)
{
    const PixPtr photo(pixReadMem(reinterpret_cast<const l_uint8 *>(bytes.data()), bytes.size()));
    if (!photo.pix)
        return PixPtr();
    // The converted picture is a new one with its own owner; the decoded original is destroyed
    // when photo goes out of scope.
    return PixPtr(pixConvertTo8(photo.pix, 0));
}

bool readPictureHeader(std::string_view bytes, int &format, int &width, int &height)
{
    l_int32 readFormat = IFF_UNKNOWN;
    l_int32 readWidth = 0;
    l_int32 readHeight = 0;
    // Reads into locals so that the caller's values stay untouched on failure.
    if (pixReadHeaderMem(reinterpret_cast<const l_uint8 *>(bytes.data()),
                         bytes.size(),
                         &readFormat,
                         &readWidth,
                         &readHeight,
                         nullptr,
                         nullptr,
                         nullptr)
            != 0
        || readWidth <= 0 || readHeight <= 0) {
        return false;
    }
    format = readFormat;
    width = readWidth;
    height = readHeight;
    return true;
}

PictureCheck checkPictureHeader(std::string_view bytes, PictureType type, long long maxPixels)
{
    // A WebP file has RIFF, four bytes of length, then WEBP. The size test comes first because
    // substr throws when it starts past the end.
    const bool magic = type == PictureType::Jpeg ? bytes.starts_with("\xFF\xD8\xFF")
                                                 : bytes.size() >= 12 && bytes.starts_with("RIFF")
                                                       && bytes.substr(8, 4) == "WEBP";
    if (!magic)
        return PictureCheck::WrongType;
    int format = IFF_UNKNOWN;
    int width = 0;
    int height = 0;
    if (!readPictureHeader(bytes, format, width, height))
        return PictureCheck::Unreadable;
    if (format != (type == PictureType::Jpeg ? IFF_JFIF_JPEG : IFF_WEBP))
        return PictureCheck::WrongType;
    // Widened before multiplying: 65535 by 65535 is 4294836225, too much for a 32-bit int.
    if (static_cast<long long>(width) * height > maxPixels)
        return PictureCheck::TooManyPixels;
    return PictureCheck::Fits;
}

void requirePicture(std::string_view bytes,
                    PictureType type,
                    int refusedStatus,
                    const char *refusedMessage)
{
    switch (checkPictureHeader(bytes, type)) {
    case PictureCheck::Fits:
        return;
    case PictureCheck::TooManyPixels:
        throw HttpFailure(413, "TOO_MANY_PIXELS");
    // Both cases give the caller's status; only the pixel limit has a fixed one.
    case PictureCheck::WrongType:
    case PictureCheck::Unreadable:
        throw HttpFailure(refusedStatus, refusedMessage);
    }
}

} // namespace dazz::backend
