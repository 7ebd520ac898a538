/*
 * Reads the argument list, which must not include the program name, in one pass and checks the
 * required options afterwards. When a single-valued option is repeated the last one wins, while
 * restart arguments add up in order.
 */
#include "update_helper.h"

#include <cctype>

#include "utils/utf8_path.h"

namespace dazz::updates {

std::optional<HelperOptions> parseHelperArguments(const std::vector<std::string> &arguments)
{
    HelperOptions options;
    bool hasPid = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &name = arguments[i];
        if (name == "--silent") {
            options.silent = true;
            continue;
        }
        if (name == "--restart") {
            options.restart = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::nullopt;
        // The next argument is the value even if it looks like an option: "--restart-argument
        // --silent" passes "--silent" on and leaves silent false.
        const std::string &value = arguments[++i];
        if (name == "--wait-pid") {
            // Ten digits hold the largest DWORD, 4294967295, and cannot overflow stoll.
            if (value.empty() || value.size() > 10
                || value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            options.waitPid = std::stoll(value);
            hasPid = true;
        } else if (name == "--package") {
            options.package = pathFromUtf8(value);
        } else if (name == "--sha256") {
            options.sha256 = value;
        } else if (name == "--target") {
            options.target = pathFromUtf8(value);
        } else if (name == "--restart-argument") {
            options.restartArguments.push_back(value);
        } else {
            return std::nullopt;
        }
    }
    // hasPid is needed because 0 is a valid value. A SHA-256 of 32 bytes takes 64 hex digits.
    if (!hasPid || options.package.empty() || options.sha256.size() != 64 || options.target.empty())
        return std::nullopt;
    return options;
}

} // namespace dazz::updates
