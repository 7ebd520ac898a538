#pragma once

#include <string>
#include <string_view>

namespace dazz::test {

// The C++ interface a test plugin publishes and the test module reaches through the registry.
class GreeterApi
{
public:
    static constexpr std::string_view kApiName = "dazz.test.greeter/1";
    virtual ~GreeterApi() = default;
    virtual std::string greet(const std::string &name) = 0;
};

// Another interface, published under the same plugin name in the mismatch test.
class OtherApi
{
public:
    static constexpr std::string_view kApiName = "dazz.test.other/1";
    virtual ~OtherApi() = default;
};

} // namespace dazz::test
