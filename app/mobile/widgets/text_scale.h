#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace dazz {

// The text scale a phone screen lays out for, as a phone's larger-text setting gives it: 1 by
// default, 1.5 for text half as large again. It is a setting of the phone's window (the
// preview takes it from DAZZ_TEXT_SCALE), so theme and language switches leave it alone.
double textScaleOf(const QWidget &widget);

// Sets the text scale of `window` and of every screen in it; a scale of 0 or less counts as 1.
void setTextScale(QWidget &window, double scale);

// Calls `changed` whenever the text scale of `widget` may have changed: a new scale on its
// window, or a new window. A child of `widget`; UI thread.
class TextScaleWatcher final : public QObject
{
public:
    TextScaleWatcher(QWidget *widget, std::function<void()> changed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Watches the window `widget` stands in now; true when it is another one.
    bool followWindow();

    QWidget *m_widget;
    QPointer<QWidget> m_window;
    std::function<void()> m_changed;
};

} // namespace dazz
