/*
 * Checks the parser and the validator for language documents, using small JSON texts built in
 * memory. parseLanguage appends its problems to a list passed in by the caller, and validate then
 * compares the parsed languages and returns its own list. The helper check() runs both steps with
 * English as the reference, while the last two tests call the steps directly to look at one of
 * them alone.
 */
#include <gmock/gmock.h>

#include "l10n_gen/l10n_model.h"

namespace dazz::l10n_gen {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

// English as the reference: a plain text, a text with a parameter and a plural.
const char *const kEnglish = R"({"locale": "en", "texts": {
  "hello": {"text": "Hello"},
  "greet": {"params": [{"name": "name", "type": "String"}], "text": ["Hi ", {"arg": "name"}]},
  "kits": {"params": [{"name": "count", "type": "int"}],
           "text": [{"plural": "count", "forms": {"one": ["1 kit"], "other": [{"arg": "count"}, " kits"]}}]}
}})";

// Returns the errors of one stage only: if parsing reports a problem, validation is skipped, so a
// broken document is not also reported for missing keys. English goes in first, as the language
// the other is measured against.
std::vector<std::string> check(const std::string &code, const std::string &other)
{
    std::vector<std::string> errors;
    std::vector<Language> languages;
    languages.push_back(parseLanguage("en", "app_en.json", kEnglish, errors));
    languages.push_back(parseLanguage(code, "app_" + code + ".json", other, errors));
    if (!errors.empty())
        return errors;
    return validate(languages);
}

// Builds a document with all three reference keys, in which only kits varies. The kits argument is
// pasted in as raw JSON after "text":, so it must bring its own quotes or brackets. The extra
// argument lands after the closing brace of kits, still inside "texts", and so must begin with a
// comma.
std::string doc(const std::string &code, const std::string &kits, const std::string &extra = {})
{
    return R"({"locale": ")" + code + R"(", "texts": {
      "hello": {"text": "Hallo"},
      "greet": {"params": [{"name": "name", "type": "String"}], "text": ["Hi ", {"arg": "name"}]},
      "kits": {"params": [{"name": "count", "type": "int"}], "text": )"
           + kits + "}" + extra + "}}";
}

// Complete for German, but refused for Ukrainian, which also needs "few"; both uses appear below.
const std::string kOneOther =
    R"([{"plural": "count", "forms": {"one": ["1"], "other": [{"arg": "count"}]}}])";
const std::string kUkrainian =
    R"([{"plural": "count", "forms": {"one": ["a"], "few": ["b"], "many": ["c"], "other": ["d"]}}])";

TEST(L10nGeneratorTest, AcceptsCompleteLanguages)
{
    // An empty result means that both stages accepted the pair, the English reference included.
    EXPECT_THAT(check("de", doc("de", kOneOther)), IsEmpty());
    EXPECT_THAT(check("uk", doc("uk", kUkrainian)), IsEmpty());
    // a Ukrainian plural may give fewer forms when it says so
    EXPECT_THAT(check("uk",
                      doc("uk",
                          R"([{"plural": "count", "reducedForms": true,
                               "forms": {"one": ["a"], "other": ["d"]}}])")),
                IsEmpty());
}

TEST(L10nGeneratorTest, RefusesWhatWouldBreakATextAtRunTime)
{
    struct Case
    {
        const char *name;
        // The locale the parser is told to expect. The document may declare another, as the "wrong
        // locale" row does with "de" against "fr".
        std::string code;
        std::string document;
        // Only a fragment of the first error, so the wording around it may change, but the order
        // of the errors matters.
        const char *error;
    };

    // Some rows fail while parsing and others in validation; check() hides the difference. Each
    // row should break one rule, because a second problem reported earlier would take the first
    // place.
    const Case cases[] = {
        {"missing key",
         "de",
         R"({"locale": "de", "texts": {"hello": {"text": "Hallo"},
             "greet": {"params": [{"name": "name", "type": "String"}], "text": ["Hi"]}}})",
         "missing key kits"},
        {"extra key", "de", doc("de", kOneOther, R"(, "bye": {"text": "x"})"), "key not in"},
        {"different parameters",
         "de",
         R"({"locale": "de", "texts": {"hello": {"text": "Hallo"},
             "greet": {"params": [{"name": "name", "type": "int"}], "text": ["Hi"]},
             "kits": {"params": [{"name": "count", "type": "int"}], "text": "x"}}})",
         "parameters (name int) differ from (name String)"},
        {"no other form",
         "de",
         doc("de", R"([{"plural": "count", "forms": {"one": ["1"]}}])"),
         "lacks the \"other\" form"},
        {"select without other",
         "de",
         doc("de", R"([{"select": "count", "cases": {"a": ["1"]}}])"),
         "lacks the \"other\" form"},
        {"Ukrainian without few", "uk", doc("uk", kOneOther), "lacks the \"few\" form"},
        {"unknown parameter", "de", doc("de", R"([{"arg": "amount"}])"), "unknown parameter"},
        {"unknown form",
         "de",
         doc("de", R"([{"plural": "count", "forms": {"several": ["x"], "other": ["y"]}}])"),
         "unknown plural form \"several\""},
        {"reserved character", "de", doc("de", "\"\xee\x80\x80\""), "reserved private-use"},
        {"wrong locale", "de", doc("fr", kOneOther), "\"locale\" is not \"de\""},
        {"broken JSON", "de", "{\"locale\": ", "not valid JSON"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> errors = check(c.code, c.document);
        // Stops the test here if nothing was refused, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(errors.empty());
        EXPECT_THAT(errors.front(), HasSubstr(c.error));
    }
}

TEST(L10nGeneratorTest, PluralOnATextParameterIsRefused)
{
    std::vector<std::string> errors;
    const std::vector<Language> languages = {parseLanguage("en",
                                                           "app_en.json",
                                                           R"({"locale": "en", "texts": {"a": {
        "params": [{"name": "name", "type": "String"}],
        "text": [{"plural": "name", "forms": {"other": ["x"]}}]}}})",
                                                           errors)};
    // The parser accepts a plural on a String parameter, so the refusal has to come from validate.
    // A single language is enough, because the rule concerns a text and its own parameters, not a
    // comparison with the reference.
    ASSERT_THAT(errors, IsEmpty());
    const std::vector<std::string> found = validate(languages);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_THAT(found.front(), HasSubstr("non-numeric"));
}

TEST(L10nGeneratorTest, CountsUntranslatedKeys)
{
    std::vector<std::string> errors;
    // The argument carries more than the text: "x" is the value, and the "untranslated" field
    // after it also lands inside the kits object. One of the three keys is marked, so the count is
    // 1.
    const Language german =
        parseLanguage("de", "app_de.json", doc("de", R"("x", "untranslated": true)"), errors);
    ASSERT_THAT(errors, IsEmpty());
    EXPECT_EQ(untranslatedCount(german), 1);
}

} // namespace
} // namespace dazz::l10n_gen
