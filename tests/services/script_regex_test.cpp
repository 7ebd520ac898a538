#include "utils/script_regex.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

// Each row is what a JavaScript engine answers for new RegExp(pattern, flags).test(subject);
// the comment says how PCRE2 alone would answer otherwise.
TEST(ScriptRegexTest, ReadsPatternsAsTheScriptEngine)
{
    const struct
    {
        QString pattern;
        bool ignoreCase;
        QString subject;
        bool matches;
    } cases[] = {
        // Escapes the engine takes for the letter itself.
        {uR"(\p{L})"_s, false, u"é"_s, false}, // PCRE2: a letter
        {uR"(^\p{L}$)"_s, false, u"p{L}"_s, true},
        {uR"(a\z)"_s, false, u"az"_s, true}, // PCRE2: end of text
        {uR"(a\z)"_s, false, u"a"_s, false},
        {uR"(\Afoo)"_s, false, u"Afoo"_s, true}, // PCRE2: start of text
        {uR"(\Afoo)"_s, false, u"foo"_s, false},
        {uR"(^\x4$)"_s, false, u"x4"_s, true}, // an incomplete \x is "x"
        {uR"(^\u12$)"_s, false, u"u12"_s, true},
        {uR"(^\8$)"_s, false, u"8"_s, true},
        {uR"(^\k$)"_s, false, u"k"_s, true},     // no named groups: "k"
        {uR"(^\c1$)"_s, false, u"\\c1"_s, true}, // "\c" without a letter is a backslash
        {uR"(^\cJ$)"_s, false, u"\n"_s, true},
        // Numbers that name no group are octal escapes.
        {uR"(^\2$)"_s, false, u"\u0002"_s, true}, // PCRE2: a missing group
        {uR"(^(a)\10$)"_s, false, u"a\u0008"_s, true},
        {uR"(^(a)\1$)"_s, false, u"aa"_s, true},
        // A group that has not matched yet matches the empty text.
        {uR"(^\1(a)$)"_s, false, u"a"_s, true}, // PCRE2: never matches
        {uR"(^(?:(a)|b)\1$)"_s, false, u"b"_s, true},
        {uR"(^(?<x>a)\k<x>$)"_s, false, u"aa"_s, true},
        // "." leaves out every line end; "$" is the very end.
        {uR"(^.$)"_s, false, u"\r"_s, false}, // PCRE2: matches
        {uR"(^.$)"_s, false, u"\u2028"_s, false},
        {uR"(^.$)"_s, false, u"a"_s, true},
        {uR"(^uk$)"_s, false, u"uk\n"_s, false}, // PCRE2: "$" before a final "\n"
        {uR"([^])"_s, false, u"\n"_s, true},
        {uR"([])"_s, false, u"a"_s, false},
        // Astral characters are two code units.
        {uR"(^.$)"_s, false, u"😀"_s, false}, // PCRE2: one character
        {uR"(^..$)"_s, false, u"😀"_s, true},
        {uR"(^[😀]$)"_s, false, u"😀"_s, false},
        {uR"(^[😀]{2}$)"_s, false, u"😀"_s, true},
        {uR"(^😀+$)"_s, false, u"😀😀"_s, false}, // "+" repeats the low unit only
        {uR"(^\uD83D\uDE00$)"_s, false, u"😀"_s, true},
        {uR"(^[^a]b$)"_s, false, u"😀b"_s, false},
        // \s takes in Unicode spaces.
        {uR"(^\s$)"_s, false, u"\u00a0"_s, true}, // PCRE2: ASCII spaces only
        {uR"(^\s$)"_s, false, u"\ufeff"_s, true},
        {uR"(^\S$)"_s, false, u"\u00a0"_s, false},
        {uR"(^[\s]$)"_s, false, u"\u3000"_s, true},
        {uR"(^\w$)"_s, false, u"é"_s, false},
        // Braces and brackets that are no syntax are literals.
        {uR"(^a{,2}$)"_s, false, u"a{,2}"_s, true},
        {uR"(^a{2}$)"_s, false, u"aa"_s, true},
        {uR"(^a{2,}$)"_s, false, u"aaa"_s, true},
        {uR"(^]}$)"_s, false, u"]}"_s, true},
        {uR"(^[\d-z]+$)"_s, false, u"1-z"_s, true}, // a class escape ends no range
        {uR"(^[\d-z]$)"_s, false, u"m"_s, false},
        {uR"(^[\b]$)"_s, false, u"\u0008"_s, true},
        // Lookarounds the engine knows.
        {uR"((?<=a)b)"_s, false, u"ab"_s, true},
        {uR"((?<!a)b)"_s, false, u"ab"_s, false},
        {uR"(a(?=b))"_s, false, u"ab"_s, true},
        // Case folding by upper case without `u`.
        {uR"(^é$)"_s, true, u"É"_s, true},
        {uR"(^s$)"_s, true, u"ſ"_s, false},      // PCRE2: folds together
        {uR"(^k$)"_s, true, u"\u212a"_s, false}, // the Kelvin sign
        {uR"(^σ$)"_s, true, u"ς"_s, true},
        {uR"(^ß$)"_s, true, u"ẞ"_s, false},
        {uR"(^[^a]$)"_s, true, u"A"_s, false},
        {uR"(^[a-c]+$)"_s, true, u"AbC"_s, true},
        {uR"(^\w$)"_s, true, u"ſ"_s, false},
        {uR"(^(a)\1$)"_s, true, u"aA"_s, true},
        {uR"(^UK$)"_s, false, u"uk"_s, false},
    };

    for (const auto &c : cases) {
        const QString trace = c.pattern + u" on "_s + c.subject + (c.ignoreCase ? u" /i"_s : u""_s);
        SCOPED_TRACE(trace.toStdString());
        const auto regex = ScriptRegex::compile(c.pattern, c.ignoreCase);
        ASSERT_TRUE(regex.has_value());
        EXPECT_EQ(regex->test(c.subject), c.matches) << regex->translated().toStdString();
    }
}

TEST(ScriptRegexTest, RefusesWhatTheEngineRejectsOrReadsOtherwise)
{
    for (const QString &pattern : {
             uR"((?i)a)"_s, // inline flags: a syntax error to the engine
             uR"(a++)"_s,   // PCRE2's possessive forms: nothing to repeat
             uR"(a*+)"_s,      uR"(a{2}+)"_s,     uR"(a**)"_s,    uR"(*a)"_s,
             uR"(^*)"_s,       uR"(\b+)"_s,
             uR"((?>a))"_s,    // atomic group
             uR"((?#note))"_s, // comment
             uR"((?P<n>a))"_s, uR"((unclosed)"_s, uR"(a))"_s,     uR"([b-a])"_s,
             uR"([a)"_s,       uR"(a\)"_s,        uR"(a{3,2})"_s, uR"((?<x>a)\k<y>)"_s,
             uR"((?<=a+)b)"_s, // a lookbehind of varying length, which PCRE2 cannot run
             uR"(a{70000})"_s,
         }) {
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_FALSE(ScriptRegex::compile(pattern, false).has_value());
    }
}

} // namespace
} // namespace dazz::test
