#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dazz {

// Nesting every JSON format here stays far below; deeper input is refused before a value is
// built, because copying or dumping a deep value recurses until the stack ends.
inline constexpr int kMaxJsonDepth = 64;

// Size limits of the kinds of JSON the program reads from outside.
inline constexpr std::size_t kSmallJsonBytes = std::size_t{1} << 20; // answers, settings, sessions
inline constexpr std::size_t kRowJsonBytes = std::size_t{16} << 20;  // one synced row or column
inline constexpr std::size_t kLargeJsonBytes = std::size_t{128} << 20; // a download, a kit list

// Thrown when outside text is not JSON within the limits. The message names what was read
// and where it failed, never the text itself (it may be private data).
class JsonParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Parses `text` as JSON of at most `maxBytes` and kMaxJsonDepth levels of arrays and objects;
// throws JsonParseError naming `what` otherwise (also for invalid UTF-8). The one way to read
// JSON that came from a file, a row or the network.
nlohmann::ordered_json
parseBoundedJson(std::string_view text, std::size_t maxBytes, std::string_view what);

// The same, giving a discarded value (is_discarded()) instead of throwing, and the reason in
// `error` when one is given.
nlohmann::ordered_json parseBoundedJsonOrDiscarded(std::string_view text,
                                                   std::size_t maxBytes,
                                                   std::string_view what,
                                                   std::string *error = nullptr);

// The same for any contiguous bytes (QByteArray, std::vector<char>).
template <typename Bytes>

requires requires(const Bytes &bytes)
{
    bytes.data();
    bytes.size();
}

nlohmann::ordered_json
parseBoundedJson(const Bytes &bytes, std::size_t maxBytes, std::string_view what)
{
    return parseBoundedJson(
        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())), maxBytes, what);
}

template <typename Bytes>

requires requires(const Bytes &bytes)
{
    bytes.data();
    bytes.size();
}

nlohmann::ordered_json parseBoundedJsonOrDiscarded(const Bytes &bytes,
                                                   std::size_t maxBytes,
                                                   std::string_view what,
                                                   std::string *error = nullptr)
{
    return parseBoundedJsonOrDiscarded(
        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
        maxBytes,
        what,
        error);
}

} // namespace dazz
