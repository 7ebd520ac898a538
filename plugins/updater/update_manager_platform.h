#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update_framework.h"

// What the update manager needs of the system; one file per system implements it.
namespace dazz::updates {

// Keeps `text` as this thread's last error text; returns false.
bool fail(std::string text);

struct SplitUrl
{
    std::string origin; // scheme://host[:port]
    std::string path;   // with the query
};

// None unless the address is http:// or https:// with a host.
std::optional<SplitUrl> splitUrl(const std::string &url);

using Sink = std::function<bool(const char *data, std::size_t length)>;

// GETs `url` with the source's headers and time limit, handing the body of a 200 answer to
// `sink` in pieces; false (with the last error text) on any other answer or failure, or when
// the sink returns false.
bool httpGet(const HttpUpdateSource &source, const std::string &url, const Sink &sink);

// Starts the update helper (arguments[0]) detached from this process.
bool startHelper(std::vector<std::string> arguments);

std::filesystem::path runningProgramFolder();
// long long: a Windows process id is a DWORD, which a 32-bit long (Windows' long) cannot hold
long long currentProcessId();

extern const char *const kHelperFileName;

} // namespace dazz::updates
