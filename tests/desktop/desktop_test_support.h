#pragma once

#include <cstdlib>
#include <functional>
#include <optional>

#include <QApplication>
#include <QColor>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include "dazz_build_paths.h"
#include "desktop/start_up/theme_seam.h"
#include "styles/theme_applier.h"

namespace dazz::test {

// Runs posted events, deferred deletes included, until nothing is left to do.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Keeps what a task completes with, so a test can read it once the task is done.
template <typename T>
QCoro::Task<> keepResult(QCoro::Task<std::optional<T>> task, std::optional<std::optional<T>> *out)
{
    *out = co_await std::move(task);
}

// The colour of a drawn glyph: that of its most opaque pixel, made opaque.
inline QColor glyphColor(const QImage &glyph)
{
    QColor ink;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            if (!ink.isValid() || glyph.pixelColor(x, y).alpha() > ink.alpha())
                ink = glyph.pixelColor(x, y);
        }
    }
    ink.setAlpha(255);
    return ink;
}

// Whether two colours differ by at most a scaled glyph's rounding in each channel.
inline bool nearColor(const QColor &a, const QColor &b)
{
    constexpr int kSlack = 8;
    return std::abs(a.red() - b.red()) <= kSlack && std::abs(a.green() - b.green()) <= kSlack
           && std::abs(a.blue() - b.blue()) <= kSlack;
}

// Writes `widget` as `<name>_<light|dark>_<lang>.png` into the screenshots folder, after
// `prepare` (run once per theme) has set it up.
inline void writeScreenshot(QWidget &widget,
                            const QString &name,
                            const QString &language,
                            const std::function<void()> &prepare = {})
{
    QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    for (const bool dark : {false, true}) {
        applyAppTheme(*application, dark);
        if (prepare)
            prepare();
        widget.update();
        settle();
        // transitions end where they are going; a test does not wait for them
        for (QVariantAnimation *animation : widget.findChildren<QVariantAnimation *>())
            animation->setCurrentTime(animation->totalDuration());
        settle();
        const QString path = QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u'/' + name
                             + (dark ? QStringLiteral("_dark_") : QStringLiteral("_light_"))
                             + language + QStringLiteral(".png");
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    }
    applyAppTheme(*application, false);
}

} // namespace dazz::test
