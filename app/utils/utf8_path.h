#pragma once

#include <filesystem>
#include <string>

namespace dazz {

// A path as UTF-8 text and back. std::filesystem::path's string() and its narrow constructor use
// the ANSI code page on Windows, which cannot hold every name a user's folders may have
// (C:\Users\Олена on a Western system), and throws or garbles them; these are UTF-8 everywhere.
// Header only: the host's Qt-free code and the update helper use it too.
inline std::string utf8Of(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathFromUtf8(const std::string &text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace dazz
