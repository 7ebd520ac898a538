// Reading legend rows out of OCR words, one table per kind of mark.
#include "legend_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz::backend {
namespace {

// A legend of lines 40 px apart: symbol at x 20, code at x 120, count at x 300.
struct Line
{
    const char *symbol;
    const char *code;
    double confidence = 95;
    const char *count = "12";
    std::vector<std::vector<OcrChoice>> choices = {}; // the engine's, per character of the code
};

std::vector<OcrWord> wordsOf(const std::vector<Line> &lines, int wordHeight = 24)
{
    std::vector<OcrWord> words;
    int top = 10;
    for (const Line &line : lines) {
        if (line.symbol && *line.symbol)
            words.push_back({line.symbol, 93, 20, top, 20 + wordHeight / 2, top + wordHeight, {}});
        if (line.code && *line.code) {
            words.push_back(
                {line.code, line.confidence, 120, top, 190, top + wordHeight, line.choices});
        }
        if (line.count && *line.count)
            words.push_back({line.count, 96, 300, top, 350, top + wordHeight, {}});
        top += 40;
    }
    return words;
}

class LegendReaderTest : public testing::Test
{
protected:
    LegendReading read(const std::vector<Line> &lines, int width = 600, int height = 900)
    {
        return m_reader.read(wordsOf(lines), width, height);
    }

    LegendReader m_reader{{"150", "151", "152", "153", "154",   "155",   "156",
                           "160", "310", "311", "312", "B5200", "BLANC", "ECRU",
                           "800", "801", "802", "803", "804",   "805"}};
};

TEST_F(LegendReaderTest, SureCodesHaveNoMarkAndCountsAreNoCodes)
{
    // the counts 310 and 150 are codes too; the code column has more hits
    const auto reading = read({{"A", "150", 95, "310"},
                               {"B", "151", 95, "150"},
                               {"C", "152", 95, "7"},
                               {"D", "Blanc", 95, "9"}});
    EXPECT_EQ(reading.status, "ok");
    ASSERT_EQ(reading.rows.size(), 4);
    std::vector<std::string> codes;
    for (const auto &row : reading.rows) {
        EXPECT_EQ(row.mark, "");
        codes.push_back(row.code.value_or("-"));
    }
    EXPECT_THAT(codes, ElementsAre("150", "151", "152", "BLANC"));
    EXPECT_EQ(reading.rows[0].symbol->character, "A");
    // the first line's box is its code's, 10..34 px down: not the symbol, not the count
    EXPECT_DOUBLE_EQ(reading.rows[0].box[0], 120.0 / 600);
    EXPECT_DOUBLE_EQ(reading.rows[0].box[1], 10.0 / 900);
    EXPECT_DOUBLE_EQ(reading.rows[0].box[2], 190.0 / 600);
    EXPECT_DOUBLE_EQ(reading.rows[0].box[3], 34.0 / 900);
}

TEST_F(LegendReaderTest, MarksEachKindOfDoubt)
{
    const struct
    {
        const char *name;
        Line line;
        const char *mark;
        std::optional<std::string> code;
        std::vector<std::string> candidates;
    } cases[] = {
        {"one confusion to one code", {"X", "l53", 95}, "corrected", "153", {}},
        {"S for 5", {"X", "1S3", 95}, "corrected", "153", {}},
        {"8 for B", {"X", "85200", 95}, "corrected", "B5200", {}},
        // candidates come likeliest first: the reading itself, then a look-alike (5 for 3),
        // then what fits the neighbours
        {"unsure known code",
         {"X", "153", 50},
         "check",
         "153",
         {"153", "155", "154", "152", "156"}},
        {"confident unknown code", {"X", "9999", 95}, "unknown", "9999", {}},
        {"unsure unknown code", {"X", "1x3", 40}, "check", std::nullopt, {"153", "155", "154"}},
        // a clean "913" once came back from sparse text like this; without its brace it is
        // near 153 and 155 (I for 1, S for 3 or 5)
        {"unsure garble without a digit",
         {"X", "ils}", 42},
         "check",
         std::nullopt,
         {"153", "155", "154"}},
        // what the reading is nearest to comes first, the best fit between the neighbours last
        {"a break in the run",
         {"X", "310", 95},
         "check",
         "310",
         {"310", "311", "312", "800", "153"}},
        {"symbol without a code", {"X", "", 95}, "not_read", std::nullopt, {}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading =
            read({{"A", "150"}, {"B", "151"}, {"C", "152"}, c.line, {"E", "156"}, {"F", "160"}});
        ASSERT_EQ(reading.rows.size(), 6);
        const LegendReadRow &row = reading.rows[3];
        EXPECT_EQ(row.mark, c.mark);
        EXPECT_EQ(row.code, c.code);
        EXPECT_EQ(row.candidates, c.candidates);
        EXPECT_EQ(row.symbol->character, "X");
        for (const std::size_t sure : {0, 1, 2, 4, 5})
            EXPECT_EQ(reading.rows[sure].mark, "") << sure;
    }
}

TEST_F(LegendReaderTest, CodesThatCouldTakeEachOthersPlaceInTheRunAreInDoubt)
{
    // 152 read surely as 155 before 153: either could be the misread one
    const auto reading =
        read({{"A", "150"}, {"B", "151"}, {"C", "155"}, {"D", "153"}, {"E", "156"}});
    std::vector<std::string> marks;
    for (const auto &row : reading.rows)
        marks.push_back(row.mark);
    EXPECT_THAT(marks, ElementsAre("", "", "check", "check", ""));
    EXPECT_THAT(reading.rows[2].candidates, testing::Contains("152"));
    EXPECT_EQ(reading.rows[2].candidates.front(), "155");
    EXPECT_EQ(reading.rows[3].candidates.front(), "153");
}

// A doubtful line between two sure codes, under a sure 150 and over a sure 900.
struct CandidateCase
{
    const char *name;
    const char *before;
    Line line;
    const char *after;
    const char *mark;
    std::vector<std::string> candidates;
};

void expectCandidates(const LegendReader &reader, const std::vector<CandidateCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = reader.read(
            wordsOf({{"A", "150"}, {"A", c.before}, c.line, {"C", c.after}, {"C", "900"}}),
            600,
            900);
        ASSERT_EQ(reading.rows.size(), 5);
        EXPECT_EQ(reading.rows[2].mark, c.mark);
        EXPECT_EQ(reading.rows[2].read, c.line.code);
        EXPECT_EQ(reading.rows[2].candidates, c.candidates);
    }
}

TEST_F(LegendReaderTest, RanksCandidatesByConfusionThenByTheNeighbours)
{
    // misreadings seen on photos: the true code must be offered, even outside the neighbours
    // and where several codes fit between them
    const LegendReader reader{{"150",
                               "310",
                               "321",
                               "327",
                               "333",
                               "597",
                               "712",
                               "718",
                               "719",
                               "727",
                               "729",
                               "779",
                               "780",
                               "798",
                               "827",
                               "900"}};

    const std::vector<CandidateCase> cases{
        // S for 3 is no sure correction, but the nearest reading all the same
        {"S for 3", "310", {"B", "S27", 60}, "333", "check", {"327", "321", "727", "827", "597"}},
        // a code read unsurely comes first; a 1 for a 7 beats a plain edit (712)
        {"1 for 7", "729", {"B", "719", 60}, "780", "check", {"719", "779", "718", "729", "712"}},
        // the neighbours break the tie among codes as near as each other
        {"tie between the neighbours",
         "712",
         {"B", "7x9", 60},
         "780",
         "check",
         {"719", "729", "779", "718", "798"}},
        // marks read beside a code are no part of it
        {"a quote before",
         "729",
         {"B", "\u2018779", 60},
         "780",
         "check",
         {"779", "729", "719", "718", "727"}},
        {"a degree sign after",
         "729",
         {"B", "779\u00b0", 60},
         "780",
         "check",
         {"779", "729", "719", "718", "727"}},
        {"a comma after",
         "729",
         {"B", "779,", 60},
         "780",
         "check",
         {"779", "729", "719", "718", "727"}},
        // a sure reading of a code that no table knows may be a misreading all the same
        {"unknown code",
         "729",
         {"B", "7719", 95},
         "780",
         "unknown",
         {"779", "719", "729", "718", "727"}},
    };
    expectCandidates(reader, cases);
}

TEST_F(LegendReaderTest, RanksCandidatesByWhatTheEngineWeighed)
{
    // misreadings seen on turned photos, with the choices the engine weighed for the last
    // character: without them six codes between the neighbours are as near to "3792" as 3799,
    // and four as near to "713" as 779
    const LegendReader reader{{"150",  "712",  "718",  "741",  "772",  "775",  "778",
                               "779",  "798",  "3705", "3712", "3722", "3752", "3772",
                               "3782", "3787", "3790", "3799", "3865", "900"}};
    const std::vector<std::vector<OcrChoice>> nineForTwo{{}, {}, {}, {{'2', 77.5}, {'9', 76.3}}};
    const std::vector<std::vector<OcrChoice>> twoNineOrEight{
        {{'7', 90.4}}, {{'1', 88.6}}, {{'3', 79.9}, {'2', 70.6}, {'9', 52.1}, {'8', 51.0}}};

    const std::vector<CandidateCase> cases{
        {"no choices",
         "3705",
         {"B", "3792", 60},
         "3865",
         "check",
         {"3782", "3787", "3712", "3722", "3752"}},
        {"nearly as high as the best",
         "3705",
         {"B", "3792", 60, "12", nineForTwo},
         "3865",
         "check",
         {"3799", "3782", "3787", "3712", "3722"}},
        // the choices rank the candidates; the reading stays what it was
        {"a sure code no table knows",
         "3705",
         {"B", "3792", 95, "12", nineForTwo},
         "3865",
         "unknown",
         {"3799", "3782", "3787", "3712", "3722"}},
        {"not lined up with the reading",
         "3705",
         {"B", "3792", 60, "12", {{}, {{'9', 76.3}}}},
         "3865",
         "check",
         {"3782", "3787", "3712", "3722", "3752"}},
        // 9 weighed a little above 8 puts 779 before 778 and 775, all one look-alike further
        {"weighed below the best",
         "741",
         {"B", "713", 60, "12", twoNineOrEight},
         "798",
         "check",
         {"712", "718", "772", "779", "778"}},
    };
    expectCandidates(reader, cases);
}

TEST_F(LegendReaderTest, RepeatedSymbolsAreInDoubt)
{
    // a doubtful B beside a sure one leaves the sure one alone
    std::vector<LegendReadRow> rows(4);
    const char *const symbols[] = {"A", "B", "A", "B"};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].symbol = LegendReadSymbol{symbols[i], i == 3 ? "check" : "", 0, 0, 0, 0};
    LegendReader::doubtRepeatedSymbols(rows);
    std::vector<std::string> marks;
    for (const auto &row : rows)
        marks.push_back(row.symbol->mark);
    EXPECT_THAT(marks, ElementsAre("check", "", "check", "check"));
}

TEST_F(LegendReaderTest, HeadingsAndGarbleAroundTheTableAreNoRows)
{
    const auto reading = read({{"", "Code", 95, "Count"},
                               {"", "~#", 30, ""},
                               {"A", "150"},
                               {"B", "151"},
                               {"C", "152"},
                               {"", "x~", 25, ""}});
    std::vector<std::string> codes;
    for (const auto &row : reading.rows)
        codes.push_back(row.code.value_or("-"));
    EXPECT_THAT(codes, ElementsAre("150", "151", "152"));
}

TEST_F(LegendReaderTest, SizesAndEmptyPictures)
{
    EXPECT_EQ(m_reader.read(wordsOf({{"A", "150"}}), 299, 200).status, "too_small");
    EXPECT_EQ(m_reader.read(wordsOf({{"A", "150"}, {"B", "151"}}, 10), 600, 900).status,
              "too_small");
    EXPECT_EQ(m_reader.read({}, 600, 900).status, "nothing_found");
    EXPECT_EQ(m_reader.read({}, 200, 400).status, "too_small");
    const auto noCodes = read({{"A", "hello", 95, "world"}, {"B", "more", 95, "text"}});
    EXPECT_EQ(noCodes.status, "nothing_found");
    EXPECT_THAT(noCodes.rows, IsEmpty());
}

TEST(LegendCatalogueTest, HoldsTheReadCataloguesCodes)
{
    const auto &codes = builtInLegendCatalogue();
    EXPECT_TRUE(codes.contains("310"));
    EXPECT_TRUE(codes.contains("BLANC"));
    EXPECT_TRUE(codes.contains("B5200"));
    EXPECT_TRUE(codes.contains("ABB5200"));
    EXPECT_TRUE(codes.contains("FDBLANC"));
    EXPECT_FALSE(codes.contains("CODE"));
    EXPECT_GT(codes.size(), 1000);
}

} // namespace
} // namespace dazz::backend
