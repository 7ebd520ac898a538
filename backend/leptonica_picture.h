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

} // namespace dazz::backend
