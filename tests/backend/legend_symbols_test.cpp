// Symbols of legend lines read by their shapes: glyphs drawn here in the legend font, upright
// and turned, as a photo after deskewing still shows them.
#include "legend_symbols.h"

#include <cctype>
#include <string_view>

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

namespace dazz::backend {
namespace {

// `text` drawn 40 px high in a strip the size of a legend line's space before its code, with
// a bit of the code's first digit at the right edge cut off as the reader cuts it.
InkMask stripWith(const QString &text, double turnDegrees, bool bold = false)
{
    QImage picture(160, 80, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        font.setBold(bold);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.translate(80, 40);
        painter.rotate(turnDegrees);
        painter.drawText(QRect(-60, -40, 120, 80), Qt::AlignCenter, text);
    }
    InkMask mask{picture.width(), picture.height(), {}};
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            mask.ink.push_back(line[x] < 128 ? 1 : 0);
    }
    return mask;
}

class LegendSymbolsTest : public testing::Test
{
protected:
    ShapeReading read(const QString &text, double turnDegrees = 0, bool bold = false)
    {
        const InkMask strip = stripWith(text, turnDegrees, bold);
        const InkBox glyph = glyphBeforeCode(strip, 16, 8);
        EXPECT_FALSE(glyph.empty());
        return m_shapes.read(strip, glyph);
    }

    const ShapeTemplates m_shapes;
};

TEST_F(LegendSymbolsTest, ReadsEachSolidShapeSurely)
{
    for (const double turn : {0.0, 1.5, -1.5}) {
        for (const QString &shape : {QStringLiteral("▲"),
                                     QStringLiteral("▼"),
                                     QStringLiteral("●"),
                                     QStringLiteral("■"),
                                     QStringLiteral("♦"),
                                     QStringLiteral("★"),
                                     QStringLiteral("♥"),
                                     QStringLiteral("♣"),
                                     QStringLiteral("♠")}) {
            SCOPED_TRACE(shape.toStdString() + " turned " + std::to_string(turn));
            const ShapeReading reading = read(shape, turn);
            EXPECT_EQ(reading.character, shape.toStdString());
            EXPECT_GE(reading.score, ShapeTemplates::sureScore(reading.character));
            EXPECT_GE(reading.score - reading.runnerUp, ShapeTemplates::kMargin);
        }
    }
}

TEST_F(LegendSymbolsTest, LettersDigitsAndSignsAreNoShapes)
{
    for (const QChar glyph : QStringLiteral("ABCDEFGHJKMNOPQRSTUVWXYZ0123456789+#%&@$")) {
        SCOPED_TRACE(QString(glyph).toStdString());
        EXPECT_LT(read(QString(glyph)).score, ShapeTemplates::kLikely);
    }
}

// Bold letters fill much of their box: none of them is taken surely for a shape, the ■ least
// of all, which matches whatever fills its box.
TEST_F(LegendSymbolsTest, BoldLettersAreNoSureShapes)
{
    for (const QChar glyph : QStringLiteral("BCDEHKMNORUWY08")) {
        SCOPED_TRACE(QString(glyph).toStdString());
        const ShapeReading reading = read(QString(glyph), 0, true);
        EXPECT_FALSE(reading.score >= ShapeTemplates::sureScore(reading.character)
                     && reading.score - reading.runnerUp >= ShapeTemplates::kMargin)
            << reading.character << " " << reading.score;
    }
}

TEST_F(LegendSymbolsTest, TheInksHeightTellsACapitalFromASmallLetter)
{
    const auto heightOf = [](const QString &text) {
        const InkBox box = glyphBeforeCode(stripWith(text, 0), 16, 8);
        return static_cast<double>(box.bottom - box.top);
    };
    const double digit = heightOf(QStringLiteral("8"));
    for (const char letter : std::string_view("cosuvwxz")) {
        SCOPED_TRACE(std::string(1, letter));
        const auto capital = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        const double small = heightOf(QString(QLatin1Char(letter))) / digit;
        const double tall = heightOf(QString(QLatin1Char(capital))) / digit;
        EXPECT_TRUE(letterCaseFits(letter, small));
        EXPECT_TRUE(letterCaseFits(capital, tall));
        // each read as the other case
        EXPECT_FALSE(letterCaseFits(letter, tall));
        EXPECT_FALSE(letterCaseFits(capital, small));
    }
    // a small p reaches below the digits, as tall as they are high
    EXPECT_FALSE(letterCaseFits('p', heightOf(QStringLiteral("p")) / digit));
    EXPECT_TRUE(letterCaseFits('P', heightOf(QStringLiteral("P")) / digit));
    // letters whose cases differ in shape, and digits, fit at any height
    for (const char other : std::string_view("aAkK7"))
        EXPECT_TRUE(letterCaseFits(other, 0.75)) << other;
}

TEST_F(LegendSymbolsTest, FindsTheGlyphNextToTheCodeAndNotTheSpecks)
{
    // a glyph at the left, the symbol of two parts (a colon) at the right, specks and a part
    // of the line above
    InkMask strip{60, 20, std::vector<std::uint8_t>(60 * 20, 0)};
    const auto ink = [&strip](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x)
                strip.ink[static_cast<std::size_t>(y * strip.width + x)] = 1;
        }
    };
    ink(2, 4, 10, 16); // another column's glyph
    ink(40, 4, 44, 8); // the colon's dots
    ink(40, 12, 44, 16);
    ink(40, 0, 44, 3); // the foot of the line above's glyph
    ink(55, 2, 56, 3); // specks
    ink(25, 18, 26, 19);
    const InkBox glyph = glyphBeforeCode(strip, 4, 5);
    EXPECT_EQ(glyph.left, 40);
    EXPECT_EQ(glyph.top, 4);
    EXPECT_EQ(glyph.right, 44);
    EXPECT_EQ(glyph.bottom, 16);
    EXPECT_TRUE(glyphBeforeCode(InkMask{10, 10, std::vector<std::uint8_t>(100, 0)}, 4, 5).empty());
}

// The swatch column of a legend: blobs of one size, solid or framed, one above the other on
// enough lines; the solid symbols of a symbol column and the letters are none.
TEST(SwatchColumnTest, FindsTheColumnOfSwatchesOnly)
{
    const auto box = [](int left, int top, int w, int h) {
        return InkBox{left, top, left + w, top + h};
    };
    // `lines` blobs down a column from x, each solid or framed as `framed` says, leaning
    // `slant` px across per line down
    const auto column =
        [&](int x, int lines, int w, int h, double fill, bool framed, int slant = 0) {
            std::vector<InkBlob> blobs;
            for (int i = 0; i < lines; ++i)
                blobs.push_back({box(x + slant * i, 40 + 56 * i, w, h), fill, framed});
            return blobs;
        };
    const auto join = [](std::vector<std::vector<InkBlob>> parts) {
        std::vector<InkBlob> all;
        for (auto &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<InkBlob> swatches = column(118, 6, 44, 36, 1.0, false);
    const std::vector<InkBlob> pale = column(119, 3, 43, 36, 0.1, true);
    const std::vector<InkBlob> outlines = column(118, 3, 44, 36, 0.12, false);
    const std::vector<InkBlob> letters = column(60, 8, 24, 32, 0.45, false);
    const std::vector<InkBlob> squares = column(60, 3, 28, 28, 1.0, false);
    const std::vector<InkBlob> digits = column(200, 8, 18, 30, 0.5, false);

    const struct
    {
        const char *name;
        std::vector<InkBlob> blobs;
        std::size_t swatches;
    } cases[] = {
        {"solid swatches", join({swatches, letters, digits}), 6},
        {"solid and pale swatches", join({swatches, pale, letters}), 9},
        {"pale ones only, framed", column(119, 5, 43, 36, 0.1, true), 5},
        {"a column turned 3 degrees", column(180, 30, 44, 36, 0.95, false, -3), 30},
        {"thin blobs of their size in their column", join({swatches, outlines}), 9},
        {"three solid squares among letters", join({squares, letters, digits}), 0},
        {"letters and digits", join({letters, digits}), 0},
        {"rules as wide as the table", column(20, 6, 660, 2, 1.0, false), 0},
        {"nothing", {}, 0},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InkBox> found = swatchColumn(c.blobs);
        EXPECT_EQ(found.size(), c.swatches);
        for (const InkBox &swatch : found)
            EXPECT_GE(swatch.left, 90);
    }
}

} // namespace
} // namespace dazz::backend
