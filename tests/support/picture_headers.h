#pragma once

#include <cstdint>
#include <string>

namespace dazz::test {

// Pictures that are only a header: what a reader that looks before it decodes sees of a
// file claiming `width` × `height`, however few bytes follow.

inline void appendBigEndian16(std::string &bytes, int value)
{
    bytes += static_cast<char>((value >> 8) & 0xFF);
    bytes += static_cast<char>(value & 0xFF);
}

inline void appendLittleEndian32(std::string &bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// A grey baseline JPEG header (quantisation and Huffman tables, frame, scan) with a little
// scan data; width and height up to 65,535.
inline std::string jpegHeader(int width, int height)
{
    std::string bytes("\xFF\xD8", 2);
    bytes += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    bytes += std::string("\xFF\xC0\x00\x0B\x08", 5);
    appendBigEndian16(bytes, height);
    appendBigEndian16(bytes, width);
    bytes += std::string("\x01\x01\x11\x00", 4);
    bytes += std::string("\xFF\xC4\x00\x1F\x00", 5)
             + std::string("\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 16)
             + std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12);
    bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    bytes += std::string(32, '\x00') + std::string("\xFF\xD9", 2);
    return bytes;
}

// A lossless WebP header; width and height up to 16,384.
inline std::string webpHeader(int width, int height)
{
    std::string chunk("\x2F", 1);
    appendLittleEndian32(chunk,
                         static_cast<std::uint32_t>(width - 1)
                             | (static_cast<std::uint32_t>(height - 1) << 14));
    chunk += std::string(11, '\x00');
    std::string bytes = "RIFF";
    appendLittleEndian32(bytes, static_cast<std::uint32_t>(4 + 8 + chunk.size()));
    bytes += "WEBPVP8L";
    appendLittleEndian32(bytes, static_cast<std::uint32_t>(chunk.size()));
    return bytes + chunk;
}

} // namespace dazz::test
