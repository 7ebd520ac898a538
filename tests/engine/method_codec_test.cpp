/*
 * Checks the binary form of values, method calls and replies, mostly through tables of cases.
 * Round trips show that nothing is lost, while fixed byte arrays pin the layout itself, since
 * encoder and decoder could otherwise change together unnoticed. Malformed or too deeply nested
 * data must raise CodecError instead of giving a partial value. The tests at the end cover key
 * lookup and ordering of values without the codec.
 */
#include "engine/method_codec.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "engine_test_helpers.h"

using namespace dazz::engine;

namespace {

// Wraps the integer 1 in the given number of lists: nested(0) is 1 itself and nested(2) is [[1]].
Value nested(int depth)
{
    Value value = 1;
    for (int i = 0; i < depth; ++i)
        value = ValueList{value};
    return value;
}

} // namespace

TEST(MethodCodecTest, EveryKindRoundTrips)
{
    // The explicit length of 3 keeps the part after the nul; without it the string would end at
    // "a".
    const std::string withNul("a\0b", 3);

    const struct
    {
        const char *name = nullptr;
        Value value;
    } cases[] = {
        {"null", Value()},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"negative", -42},
        {"int64 max", std::numeric_limits<std::int64_t>::max()},
        {"int64 min", std::numeric_limits<std::int64_t>::min()},
        {"double", 3.25},
        {"negative zero", -0.0},
        {"double max", std::numeric_limits<double>::max()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"empty string", ""},
        {"utf-8 string", "Größe ✓ Розмір"},
        {"string with nul", withNul},
        {"long string", std::string(300, 'x')}, // its size takes two bytes
        {"empty bytes", Bytes{}},
        {"bytes", Bytes{0x00, 0x7f, 0x80, 0xff}},
        {"empty list", ValueList{}},
        {"mixed list", ValueList{Value(), true, 7, 1.5, "s", Bytes{1}, ValueList{2}, ValueMap{}}},
        {"map", ValueMap{{"feedUrl", "http://127.0.0.1/feed"}, {"headers", ValueMap{{"X", "1"}}}}},
        {"map with non-string keys", ValueMap{{1, "one"}, {Value(), "null"}, {ValueList{1}, 2}}},
        {"deepest allowed", nested(codec::kMaxNesting)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec::decodeValue(codec::encodeValue(c.value)), c.value);
    }
}

TEST(MethodCodecTest, DoublesKeepTheirBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Value decoded = codec::decodeValue(codec::encodeValue(nan));
    ASSERT_TRUE(decoded.is<double>());
    EXPECT_TRUE(std::isnan(*decoded.getIf<double>()));
    const Value negativeZero = codec::decodeValue(codec::encodeValue(-0.0));
    EXPECT_TRUE(std::signbit(*negativeZero.getIf<double>()));
}

// The byte layout is what both sides agree on; a change here breaks a peer built earlier.
TEST(MethodCodecTest, EncodesTheAgreedLayout)
{
    // Each value is a kind byte followed by its content. Integers take eight bytes, lowest first,
    // so 258 (0x0102) starts 02 01; doubles are stored the same way, which puts the 3f of 1.0
    // last. Strings, bytes, lists and maps put a size or count before their content, and the map
    // row reads: one entry, string key of size 1, 'k', null.
    const struct
    {
        const char *name = nullptr;
        Value value;
        Bytes bytes;
    } cases[] = {
        {"null", Value(), {0}},
        {"true", true, {1}},
        {"false", false, {2}},
        {"int", 258, {3, 0x02, 0x01, 0, 0, 0, 0, 0, 0}},
        {"double", 1.0, {4, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
        {"string", "hi", {5, 2, 'h', 'i'}},
        {"bytes", Bytes{9}, {6, 1, 9}},
        {"list", ValueList{true}, {7, 1, 1}},
        {"map", ValueMap{{"k", Value()}}, {8, 1, 5, 1, 'k', 0}},
        {"size of 128",
         std::string(128, 'a'),
         [] {
             // Sizes carry seven bits per byte, lowest first, with the high bit set while more
             // follow. 0x80 gives 0 and continues, 0x01 adds 1 << 7, which makes 128.
             Bytes b{5, 0x80, 0x01};
             b.insert(b.end(), 128, 'a');
             return b;
         }()},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec::encodeValue(c.value), c.bytes);
    }
}

TEST(MethodCodecTest, RejectsMalformedValues)
{
    // Each row breaks one rule. The huge count is a complete size, nine times seven set bits plus
    // one more, or 2^64 - 1, that no message could fill, while the endless size never clears its
    // continuation bit. The duplicate key row maps null first to true and then to false.
    const struct
    {
        const char *name = nullptr;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"unknown kind", {42}},
        {"short int", {3, 1, 2, 3}},
        {"short double", {4, 0, 0}},
        {"string longer than the message", {5, 10, 'a'}},
        {"bytes longer than the message", {6, 3, 1}},
        {"list count beyond the message", {7, 5, 0}},
        {"huge count", {7, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        {"endless size", {5, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"map without its value", {8, 1, 5, 1, 'k'}},
        {"duplicate map key", {8, 2, 0, 1, 0, 2}},
        {"trailing bytes", {0, 0}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(codec::decodeValue(c.bytes), CodecError);
    }
}

TEST(MethodCodecTest, LimitsNesting)
{
    EXPECT_THROW(codec::encodeValue(nested(codec::kMaxNesting + 1)), CodecError);
    // Built by hand because the encoder refuses such depth. Each level takes two bytes, kind and
    // count: with a limit of 2 this would be 7 1 7 1 7 1, then the closing 0.
    Bytes deep(static_cast<std::size_t>(codec::kMaxNesting + 1) * 2, 0);
    for (std::size_t i = 0; i + 1 < deep.size(); i += 2) {
        deep[i] = 7; // a list of one ...
        deep[i + 1] = 1;
    }
    deep.push_back(0); // ... ending in null
    EXPECT_THROW(codec::decodeValue(deep), CodecError);
}

TEST(MethodCodecTest, CallsAndRepliesRoundTrip)
{
    const MethodCall call{"check", ValueMap{{"feedUrl", "x"}, {"headers", ValueMap{}}}};
    EXPECT_EQ(codec::decodeMethodCall(codec::encodeMethodCall(call)), call);

    const MethodReply replies[] = {
        MethodSuccess{},
        MethodSuccess{ValueMap{{"installed", false}}},
        MethodError{"busy", "Another update operation is running"},
        MethodError{"", ""},
        MethodNotImplemented{},
    };
    for (const auto &reply : replies) {
        // The index names only the kind of reply, so both successes share one trace and so do both
        // errors.
        SCOPED_TRACE(reply.index());
        EXPECT_EQ(codec::decodeReply(codec::encodeReply(reply)), reply);
    }
    // "Not implemented" is the empty message, so the other replies, even an error with two empty
    // strings, must encode to at least one byte.
    EXPECT_TRUE(codec::encodeReply(MethodNotImplemented{}).empty());
}

TEST(MethodCodecTest, RejectsMalformedCallsAndReplies)
{
    EXPECT_THROW(codec::decodeMethodCall({}), CodecError);
    // Both parts are well formed, an integer zero in nine bytes and then null as the arguments, so
    // only the kind of the name can be at fault.
    EXPECT_THROW(codec::decodeMethodCall({3, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                 CodecError);                                       // name not a string
    EXPECT_THROW(codec::decodeMethodCall({5, 1, 'm'}), CodecError); // no arguments
    EXPECT_THROW(codec::decodeReply({9}), CodecError);              // unknown envelope
    EXPECT_THROW(codec::decodeReply({1, 5, 1, 'c'}), CodecError);   // error without message
    // The first 0 marks a success and the second is its null value, which leaves one byte over.
    EXPECT_THROW(codec::decodeReply({0, 0, 0}), CodecError);        // trailing bytes
}

TEST(ValueTest, FindsEntriesOfStringKeysOnly)
{
    const Value map = ValueMap{{"id", "abc"}, {1, "one"}};
    ASSERT_NE(map.find("id"), nullptr);
    EXPECT_EQ(*map.find("id"), Value("abc"));
    // The map does hold the integer key 1, but a lookup by text does not convert between kinds.
    EXPECT_EQ(map.find("1"), nullptr);
    EXPECT_EQ(map.find("missing"), nullptr);
    EXPECT_EQ(Value("id").find("id"), nullptr); // not a map
}

TEST(ValueTest, OrdersByKindThenContent)
{
    EXPECT_LT(Value(), Value(false));
    EXPECT_LT(Value(true), Value(0)); // bools before integers, whatever their content
    EXPECT_LT(Value(5), Value(1.0));  // integers before doubles
    EXPECT_LT(Value("a"), Value("b"));
    // A list that is a prefix of another sorts before it.
    EXPECT_LT(Value(ValueList{1}), Value(ValueList{1, 0}));
    EXPECT_LT(Value(ValueMap{{"a", 1}}), Value(ValueMap{{"a", 2}}));
    // The order is strict: equal values are not less than each other, which sorting and ordered
    // containers rely on.
    EXPECT_FALSE(Value(ValueList{1}) < Value(ValueList{1}));
    EXPECT_NE(Value(1), Value(1.0)); // an integer is not the equal double
}
