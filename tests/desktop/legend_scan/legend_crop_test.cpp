// Cutting the framed legend out of a photo, and the colour swatch with a legend symbol.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>

#include "desktop/legend_scan/legend_crop_view.h"
#include "desktop/legend_scan/legend_scan_parts.h"
#include "desktop/start_up/theme_seam.h"
#include "run_task.h"
#include "widgets/crop_editor.h"
#include "widgets/kit_symbol_swatch.h"

using namespace Qt::StringLiterals;
using testing::HasSubstr;

namespace dazz {
namespace {

TEST(CutLegendPictureTest, SizesAndTurns)
{
    const QImage photo(4000, 3000, QImage::Format_RGB32);

    const struct
    {
        const char *name;
        QImage picture;
        QRectF rect;
        int turns;
        QSize size;
    } cases[] = {
        {"whole photo", photo, QRectF(0, 0, 4000, 3000), 0, QSize(2400, 1800)},
        {"turned once", photo, QRectF(0, 0, 3000, 4000), 1, QSize(1800, 2400)},
        {"four turns", photo, QRectF(0, 0, 4000, 3000), 4, QSize(2400, 1800)},
        {"small frame", photo, QRectF(100, 100, 1000, 500), 0, QSize(1000, 500)},
        {"thin frame", photo, QRectF(0, 10, 3000, 2), 0, QSize(2400, 2)},
        {"thinnest frame", photo, QRectF(0, 10, 3000, 1), 0, QSize(2400, 1)},
        {"frame partly outside", photo, QRectF(3500, 2500, 1000, 1000), 0, QSize(500, 500)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutLegendPictureNow(c.picture, c.rect, c.turns).size(), c.size);
    }
}

TEST(CutLegendPictureTest, AQuarterTurnReadsTheLeftColumnBottomUp)
{
    // a 4 x 3 picture whose every pixel is its own colour
    QImage photo(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            photo.setPixel(x, y, qRgb(x * 60, y * 100, 7));
    }
    const QImage turned = test::runTask(cutLegendPicture(photo, QRectF(0, 0, 3, 4), 1));
    ASSERT_EQ(turned.size(), QSize(3, 4));
    for (int x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(turned.pixel(x, 0) & 0xFFFFFF, photo.pixel(0, 2 - x) & 0xFFFFFF);
    }
    EXPECT_EQ(cutLegendPictureNow(photo, QRectF(0, 0, 4, 3), 0).pixel(3, 2) & 0xFFFFFF,
              photo.pixel(3, 2) & 0xFFFFFF);
}

TEST(CutLegendPictureTest, AFrameOutsideThePictureIsRefused)
{
    const QImage photo(400, 300, QImage::Format_RGB32);
    try {
        cutLegendPictureNow(photo, QRectF(500, 10, 100, 100), 0);
        ADD_FAILURE() << "cut outside the picture";
    } catch (const CropOutsideError &error) {
        EXPECT_THAT(error.toString().toStdString(), HasSubstr("Outside the picture"));
    }
    // less than a pixel left inside, also after a turn swapped the sides
    EXPECT_THROW(cutLegendPictureNow(photo, QRectF(10, 10, 0.5, 100), 0), CropOutsideError);
    EXPECT_THROW(cutLegendPictureNow(photo, QRectF(350, 10, 100, 100), 1), CropOutsideError);

    // the editor keeps its frame inside the picture, so the controller cuts what it shows
    CropEditor editor(legendCropSettings());
    editor.resize(400, 300);
    editor.setImage(photo);
    LegendCropController controller(&editor);
    editor.setCropRect(QRectF(10, 10, 100, 100));
    const auto cut = test::runTask(controller.cut());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), QSize(100, 100));
    EXPECT_FALSE(controller.isCutting());
}

TEST(CutLegendPictureTest, OneCutAtATime)
{
    CropEditor editor(legendCropSettings());
    editor.resize(400, 300);
    editor.setImage(QImage(2000, 1000, QImage::Format_RGB32));
    LegendCropController controller(&editor);
    auto first = controller.cut();
    EXPECT_TRUE(controller.isCutting());
    const int turnsBefore = editor.quarterTurns();
    controller.turn(); // ignored while cutting
    EXPECT_EQ(editor.quarterTurns(), turnsBefore);
    EXPECT_FALSE(test::runTask(controller.cut()));
    EXPECT_TRUE(test::runTask(std::move(first)));
    EXPECT_FALSE(controller.isCutting());
}

TEST(LegendPicturePartTest, SourceRectStaysInsideThePicture)
{
    const QSize picture(200, 100);

    const struct
    {
        QRectF rect;
        QRect expected;
    } cases[] = {
        {QRectF(0, 0, 1, 1), QRect(0, 0, 200, 100)},
        {QRectF(0.5, 0.5, 0, 0), QRect(100, 50, 1, 1)},
        {QRectF(QPointF(1.2, 1.2), QPointF(1.5, 1.5)), QRect(199, 99, 1, 1)},
    };

    for (const auto &c : cases)
        EXPECT_EQ(LegendPicturePart::sourceRect(picture, c.rect), c.expected) << c.rect.x();
}

// The swatch as painted on a white square of 100 px.
QImage swatchOf(const ColorCodeItem &item, const std::optional<KitSymbol> &symbol)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintKitSymbolSwatch(painter, QRectF(0, 0, 100, 100), item, symbol);
    return image;
}

int inkPixels(const QImage &image, QRgb ink)
{
    int count = 0;
    for (int y = 10; y < 90; ++y) {
        for (int x = 10; x < 90; ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

TEST(KitSymbolSwatchTest, DrawsOneFormInTheColoursInk)
{
    applyAppTheme(*qApp, false);
    const ColorCodeItem white{u"w"_s, u"W"_s, {}, 0xFFFFFFFF};
    const ColorCodeItem black{u"b"_s, u"B"_s, {}, 0xFF000000};
    QImage dot(8, 8, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        dot.save(&buffer, "PNG");
    }
    const QRgb dark = 0xFF1C1C1C;
    const QRgb light = 0xFFFFFFFF;
    // blank and none draw the swatch only
    EXPECT_EQ(inkPixels(swatchOf(white, KitSymbol{3, {}, {}, {}}), dark), 0);
    EXPECT_EQ(inkPixels(swatchOf(white, std::nullopt), dark), 0);
    // characters in dark ink on white, white ink on black
    EXPECT_GT(inkPixels(swatchOf(white, KitSymbol{{}, u"A"_s, {}, {}}), dark), 100);
    EXPECT_GT(inkPixels(swatchOf(black, KitSymbol{{}, u"A"_s, {}, {}}), light), 100);
    // two characters are drawn smaller than one
    EXPECT_LT(inkPixels(swatchOf(white, KitSymbol{{}, u"II"_s, {}, {}}), dark),
              2 * inkPixels(swatchOf(white, KitSymbol{{}, u"I"_s, {}, {}}), dark));
    // an outline wins over characters: a filled square of 60 x 60
    const KitSymbol outline{{}, u"A"_s, u"M20 20L80 20L80 80L20 80Z"_s, {}};
    EXPECT_NEAR(inkPixels(swatchOf(white, outline), dark), 3600, 200);
    // characters win over a picture; a picture alone is drawn, never enlarged
    EXPECT_EQ(inkPixels(swatchOf(white, KitSymbol{{}, {}, {}, png}), 0xFFFF0000), 64);
    EXPECT_EQ(inkPixels(swatchOf(white, KitSymbol{{}, u"A"_s, {}, png}), 0xFFFF0000), 0);
    // a picture that does not decode draws nothing
    EXPECT_EQ(inkPixels(swatchOf(white, KitSymbol{{}, {}, {}, QByteArray("nope")}), 0xFFFF0000), 0);
}

TEST(KitSymbolSwatchTest, ColourWithoutRgbShowsThePaletteIconUnfilled)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppTheme(*qApp, dark);
        const QRgb secondary = dark ? 0xFFB0B0B0 : 0xFF6B6B6D;
        const ColorCodeItem unknown{u"c1"_s, u"C1"_s, {}, std::nullopt};
        const QImage swatch = swatchOf(unknown, std::nullopt);
        // no fill: the white under it shows between the border and the icon
        EXPECT_EQ(swatch.pixel(12, 50), 0xFFFFFFFFu);
        EXPECT_EQ(swatch.pixel(50, 88), 0xFFFFFFFFu);
        // the icon in the secondary text colour, about 0.6 of the side
        EXPECT_GT(inkPixels(swatch, secondary), 300);
        int left = 100;
        int right = -1;
        // rows clear of the rounded corners, columns clear of the border
        for (int y = 30; y < 70; ++y) {
            for (int x = 5; x < 95; ++x) {
                if (swatch.pixel(x, y) != 0xFFFFFFFFu) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_NEAR(right - left, 50, 12);
        // a symbol on it still draws in the dark ink
        EXPECT_GT(inkPixels(swatchOf(unknown, KitSymbol{{}, u"A"_s, {}, {}}), 0xFF1C1C1C), 100);
    }
    applyAppTheme(*qApp, false);
}

} // namespace
} // namespace dazz
