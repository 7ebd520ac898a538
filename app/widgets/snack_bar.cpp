/*
 * Shows a message label as a child of the window, placed once at the bottom centre, and deletes it
 * after a delay.
 */
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QTimer>

#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kShownMs = 4000;
constexpr int kBottomMargin = 24;
} // namespace

QLabel *showSnackBar(QWidget *window, const QString &text)
{
    auto *bar = new QLabel(text, window);
    bar->setObjectName(u"snackBar"_s);
    setSurface(bar, u"snackBar"_s);
    setTextRole(bar, TextRole::BodyMedium);
    bar->setContentsMargins(16, 10, 16, 10);
    // Must precede the move, which reads the final width and height.
    bar->adjustSize();
    bar->move((window->width() - bar->width()) / 2,
              window->height() - bar->height() - kBottomMargin);
    bar->show();
    bar->raise();
    // With the bar as context, the timer does nothing if the window has already destroyed it.
    QTimer::singleShot(kShownMs, bar, &QObject::deleteLater);
    return bar;
}

} // namespace dazz
