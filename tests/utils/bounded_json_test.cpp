#include "utils/bounded_json.h"

#include <string>

#include <gmock/gmock.h>

using namespace dazz;
using testing::HasSubstr;
using testing::Not;

namespace {

std::string nested(std::size_t depth, const std::string &open, const std::string &close)
{
    std::string text;
    text.reserve(depth * (open.size() + close.size()));
    for (std::size_t i = 0; i < depth; ++i)
        text += open;
    for (std::size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(BoundedJsonTest, RefusesHostileTextWithAClearReasonAndNoContent)
{
    struct Case
    {
        const char *name;
        std::string text;
        std::size_t limit;
        const char *reason;
    };

    const std::vector<Case> cases{
        {"10,000-deep arrays", nested(10000, "[", "]"), kSmallJsonBytes, "nested deeper than 64"},
        {"10,000-deep objects",
         nested(10000, "{\"secret\":", "}").replace(10000 * 10, 0, "1"),
         kSmallJsonBytes,
         "nested deeper than 64"},
        // a deep first value and a key after it: the object grows while deep values exist
        {"200,000-deep value then a key",
         "{\"a\":" + nested(200000, "[", "]") + ",\"b\":1}",
         kLargeJsonBytes,
         "nested deeper than 64"},
        {"65 levels", nested(65, "[", "]"), kSmallJsonBytes, "nested deeper than 64"},
        {"10 MB over a 1 MB limit",
         "\"" + std::string(10 * 1024 * 1024, 's') + "\"",
         kSmallJsonBytes,
         "too large: 10485762 bytes, at most 1048576"},
        {"invalid UTF-8", "{\"secret\":\"\xff\xfe\"}", kSmallJsonBytes, "not valid JSON (at byte"},
        {"cut short", "{\"secret\":[1,2", kSmallJsonBytes, "not valid JSON (at byte"},
        {"infinity as SQLite writes it", "{\"cost\":Inf}", kSmallJsonBytes, "not valid JSON"},
        {"empty", "", kSmallJsonBytes, "not valid JSON"},
        {"number over double", "{\"secret\":1e400}", kSmallJsonBytes, "not valid JSON"},
        {"negative number over double", "[1,-1e999]", kSmallJsonBytes, "not valid JSON"},
        {"overflow deep inside", "{\"secret\":[{\"b\":[9e99999]}]}", kSmallJsonBytes, "not valid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseBoundedJson(c.text, c.limit, "the row");
            ADD_FAILURE() << "accepted";
        } catch (const JsonParseError &e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string("the row is ") + c.reason));
            EXPECT_THAT(e.what(), Not(HasSubstr("secret")));
            EXPECT_THAT(e.what(), Not(HasSubstr("sss")));
        }
        std::string error;
        EXPECT_TRUE(parseBoundedJsonOrDiscarded(c.text, c.limit, "the row", &error).is_discarded());
        EXPECT_THAT(error, HasSubstr(c.reason));
    }
}

TEST(BoundedJsonTest, ReadsJsonWithinTheLimits)
{
    const auto deepest = parseBoundedJson(nested(64, "[", "]"), kSmallJsonBytes, "x");
    EXPECT_TRUE(deepest.is_array());
    const std::string atLimit = "\"" + std::string(kSmallJsonBytes - 2, 'a') + "\"";
    EXPECT_EQ(parseBoundedJson(atLimit, kSmallJsonBytes, "x").get_ref<const std::string &>().size(),
              kSmallJsonBytes - 2);
    // keys keep their order; integers stay integers
    const auto object = parseBoundedJson(std::string(R"({"b":1,"a":[2.5,"ü"]})"), 64, "x");
    EXPECT_EQ(object.dump(), R"({"b":1,"a":[2.5,"ü"]})");
    EXPECT_TRUE(object["b"].is_number_integer());
}

} // namespace
