#pragma once

// Steps that the walks through the real program's window share: waiting, bringing the window
// to the front, keys and clicks as the user gives them.

#include <initializer_list>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QWidget>

#include "window_driver.h"

namespace dazz::test {

using Step = Driver::Step;

inline std::vector<Step> joined(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> steps;
    for (const std::vector<Step> &part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// The program's main window, set when the walk starts.
inline HWND &mainWindow()
{
    static HWND window = nullptr;
    return window;
}

// The user's keys go to the window in front; none hands the activation back here when an
// overlay's window closes.
inline Step inFront()
{
    return {"window in front",
            [] {
                if (!QApplication::activeWindow())
                    SetForegroundWindow(mainWindow());
                return QApplication::activeWindow() != nullptr;
            },
            [] {}};
}

inline QWidget *shell()
{
    return shown(QStringLiteral("desktopShell"));
}

// The step that goes on once `ms` have passed since it was first asked: transitions end.
inline Step pause(const char *what, int ms)
{
    auto timer = std::make_shared<QElapsedTimer>();
    return {what,
            [timer, ms] {
                if (!timer->isValid())
                    timer->start();
                return timer->elapsed() >= ms;
            },
            [] {}};
}

inline Step clickWhenShown(const char *what, const QString &name)
{
    return {
        what, [name] { return shown<QAbstractButton>(name) != nullptr; }, [name] { click(name); }};
}

// The key as the user's keyboard sends it: to the focused widget, else the window.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = shell()->window();
    QTest::keyClick(target, key, modifiers);
}

inline QWidget *editor()
{
    return shown(QStringLiteral("desktopProjectEditor"));
}

} // namespace dazz::test
