#include "leptonica_picture.h"

#include <leptonica/allheaders.h>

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
    return PixPtr(pixConvertTo8(photo.pix, 0));
}

} // namespace dazz::backend
