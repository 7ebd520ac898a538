/*
 * Prepares what the canvas sizes widget tests share: English texts, the light theme and a
 * controller built from the sample picture. A test calls makeController(), acts on widgets, then
 * calls settle() so that queued events are handled before it checks the result. The destructor
 * disposes a controller still held here, then puts back English and the light theme, because
 * applyTheme() changes the one application object that later tests use too.
 */
#pragma once

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>

#include "canvas_pages_support.h"
#include "dazz_build_paths.h"
#include "l10n/locale_service.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"

namespace dazz::test {

// Texts, theme, the manual animation driver and a controller over the sample picture whose
// grids build at once on the UI thread.
class CanvasPageTest : public testing::Test
{
protected:
    CanvasPageTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
    }

    ~CanvasPageTest() override
    {
        if (m_controller && !m_controller->isDisposed())
            m_controller->dispose();
        setLanguage(QStringLiteral("en"));
        applyTheme(*qApp, appThemeLight());
    }

    CanvasSizesController &makeController(std::optional<CanvasSize> kitSize = std::nullopt,
                                          int width = 900,
                                          int height = 600)
    {
        const QImage picture = samplePicture(width, height);
        // The byte array copies the image data. At four bytes a pixel the rows have no padding:
        // 900 × 600 gives 2,160,000 bytes.
        PicturePixels pixels(
            QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()),
            width,
            height);
        m_controller = std::make_unique<CanvasSizesController>(
            samplePalette(),
            kitSize,
            pixels,
            picture,
            DrillShape::Square,
            SizeMeasureUnit::Cm,
            m_analytics,
            [](DrillGridRequest request, DrillGridOptions) -> QCoro::Task<DrillGrid> {
                co_return buildDrillGrid(request);
            });
        settle();
        return *m_controller;
    }

    void setLanguage(const QString &code) { m_locale.setLocale(code); }

    static void settle()
    {
        // Handling one event can post another, so a single pass may not be enough.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    void saveShot(QWidget &widget, const QString &name)
    {
        const QDir dir(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
        // A failed ASSERT only leaves this function; the calling test goes on.
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        settle();
        const QImage image = widget.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir.filePath(name + QStringLiteral(".png"))));
    }

    std::optional<QString> m_language;
    LocaleService m_locale{[this] { return m_language; },
                           [] { return QStringList{QStringLiteral("en")}; }};
    SteppingAnimationDriver m_driver;
    CountingCanvasAnalytics m_analytics;
    // Declared after m_analytics, so it is destroyed first.
    std::unique_ptr<CanvasSizesController> m_controller;
};

} // namespace dazz::test
