#pragma once

#include <string_view>

struct Pix;

namespace dazz::backend {

// Owns a Leptonica picture and destroys it.
struct PixPtr
{
    Pix *pix = nullptr;

    explicit PixPtr(Pix *p = nullptr)
        : pix(p)
    {}

    PixPtr(const PixPtr &) = delete;
    PixPtr &operator=(const PixPtr &) = delete;
    ~PixPtr();
};

// The picture in `bytes` (JPEG, PNG, ...) as 8-bit grey; null pix when it does not decode.
PixPtr decodeGrayPicture(std::string_view bytes);

// A picture of more pixels than this is refused before it is decoded: a small file can
// describe a huge one.
inline constexpr long long kMaxPicturePixels = 40LL * 1000 * 1000;

enum class PictureType
{
    Jpeg,
    Webp
};

enum class PictureCheck
{
    Fits,
    WrongType,
    Unreadable,
    TooManyPixels
};

// The size a picture's header gives (any format Leptonica reads), nothing decoded; false when
// there is no readable header.
bool readPictureHeader(std::string_view bytes, int &format, int &width, int &height);

// Whether `bytes` start as a picture of `type` whose header gives at most `maxPixels`;
// reads the magic bytes and the header only, nothing is decoded.
PictureCheck checkPictureHeader(std::string_view bytes,
                                PictureType type,
                                long long maxPixels = kMaxPicturePixels);

// The same for a request body: throws HttpFailure 413 TOO_MANY_PIXELS over the limit, else
// `refusedStatus` with `refusedMessage` for what is no picture of `type`.
void requirePicture(std::string_view bytes,
                    PictureType type,
                    int refusedStatus,
                    const char *refusedMessage);

} // namespace dazz::backend
