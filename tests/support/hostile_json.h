#pragma once

#include <string>
#include <vector>

#include <QByteArray>

namespace dazz::test {

// Text an attacker or a damaged disk hands a JSON reader: far too deep, far too large, not
// UTF-8, or JSON of the wrong shape. Every reader of outside JSON must refuse each with an
// error and go on.
struct HostileJson
{
    const char *name;
    QByteArray bytes;
};

inline QByteArray deeplyNested(int depth)
{
    // an object whose first value is deep, with another key after it
    return "{\"a\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + ",\"b\":1}";
}

inline std::vector<HostileJson> hostileJsonCases()
{
    return {
        {"10,000 deep", deeplyNested(10000)},
        {"200,000 deep", deeplyNested(200000)},
        {"10 MB", "{\"a\":\"" + QByteArray(10 * 1024 * 1024, 'x') + "\"}"},
        {"invalid UTF-8", "{\"a\":\"\xff\xfe\"}"},
        {"a list", "[1,2,3]"},
        {"a number over double", "{\"a\":1e400}"},
        {"a negative number over double", "{\"a\":[-1e999]}"},
    };
}

} // namespace dazz::test
