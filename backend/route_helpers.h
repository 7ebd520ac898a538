/*
 * Small inline helpers for ASCII lower-casing and for the wall-clock time in milliseconds since
 * the epoch.
 */
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>

namespace dazz::backend {

// ASCII lower case, for e-mail addresses and header-like keys.
inline std::string lowerCase(std::string text)
{
    // Taking the character as unsigned char matters: std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return text;
}

inline std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace dazz::backend
