#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dazz::http {

// A POST of a whole body, for the host's own Qt-free clients (the native crash reporter):
// the status of the answer, or 0 when none came within `timeoutMs` per network step.
int post(const std::string &url,
         const std::vector<std::pair<std::string, std::string>> &headers,
         const std::string &contentType,
         const std::string &body,
         int timeoutMs);

} // namespace dazz::http
