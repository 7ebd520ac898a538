#pragma once

#include <stdexcept>
#include <string>
#include <variant>

#include "engine/value.h"

namespace dazz::engine {

// One call on a method channel: the method's name and its arguments.
struct MethodCall
{
    std::string method;
    Value arguments;

    friend bool operator==(const MethodCall &, const MethodCall &) = default;
};

struct MethodSuccess
{
    Value value;

    friend bool operator==(const MethodSuccess &, const MethodSuccess &) = default;
};

// A failed call: a code the caller can test and a message for people; no further details.
struct MethodError
{
    std::string code;
    std::string message;

    friend bool operator==(const MethodError &, const MethodError &) = default;
};

// The other side has no handler for the channel, or its handler does not know the method.
struct MethodNotImplemented
{
    friend bool operator==(const MethodNotImplemented &, const MethodNotImplemented &) = default;
};

using MethodReply = std::variant<MethodSuccess, MethodError, MethodNotImplemented>;

// Bytes that are not a well-formed encoding of what was asked for.
class CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The binary form of values, method calls and replies (the standard method codec). Stateless,
// any thread. Decoding throws CodecError on malformed input; encoding throws it only for values
// nested deeper than kMaxNesting.
namespace codec {

inline constexpr int kMaxNesting = 100;

Bytes encodeValue(const Value &value);
Value decodeValue(const Bytes &bytes);

Bytes encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(const Bytes &bytes);

// An empty reply means "not implemented".
Bytes encodeReply(const MethodReply &reply);
MethodReply decodeReply(const Bytes &bytes);

} // namespace codec

} // namespace dazz::engine
