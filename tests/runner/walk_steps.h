#pragma once

// Steps that the walks through the real program's window share: waiting, bringing the window
// to the front, keys and clicks as the user gives them.

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include "../support/legend_pictures.h"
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

// The last step of a walk: the window closed as the user closes it, so the program ends as it
// does for them.
inline Step walkDone(HWND window)
{
    return {"walk done", [] { return true; }, [window] { PostMessageW(window, WM_CLOSE, 0, 0); }};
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

// The user's pictures folder of the run, where the file dialogs open.
inline QString picturesHome()
{
    return QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("Pictures"));
}

// The pictures the walks pick there: a short legend, a kit photo and a picture for the canvas
// sizes.
inline Step picturesWritten()
{
    return {"pictures written",
            [] { return true; },
            [] {
                const QDir folder(picturesHome());
                if (QFileInfo::exists(folder.filePath(QStringLiteral("legend.png"))))
                    return;
                QDir().mkpath(picturesHome());
                // a code no catalogue holds, one digit off 3064: a row to check, with a choice
                QList<LegendLine> lines = sampleLegend().mid(0, 5);
                lines.append({QStringLiteral("Z"), QStringLiteral("3069"), QStringLiteral("120")});
                renderLegend(lines).save(folder.filePath(QStringLiteral("legend.png")));
                QImage kit(480, 360, QImage::Format_RGB32);
                kit.fill(QColor(0x8a, 0x4f, 0x9e));
                kit.save(folder.filePath(QStringLiteral("kit.png")));
                QImage canvas(600, 800, QImage::Format_RGB32);
                for (int y = 0; y < canvas.height(); ++y) {
                    for (int x = 0; x < canvas.width(); ++x)
                        canvas.setPixel(x, y, qRgb(x * 255 / 600, y * 255 / 800, 160));
                }
                canvas.save(folder.filePath(QStringLiteral("canvas.png")));
            }};
}

// Qt's own open dialog (the platform has none here).
inline QFileDialog *fileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Chooses the picture `name` in the file dialog, which must open in the user's pictures;
// `fault` hears where it opened when it opens elsewhere.
inline Step pickPictureFile(const QString &name, std::function<void(const QString &)> fault)
{
    return {"file dialog shown",
            [] { return fileDialog() != nullptr; },
            [name, fault] {
                QFileDialog *dialog = fileDialog();
                const QString folder = dialog->directory().absolutePath();
                if (folder != QDir(picturesHome()).absolutePath()) {
                    fault(QStringLiteral("file dialog: opens in ") + folder
                          + QStringLiteral(", not the pictures folder"));
                }
                // as typed: selectFile() leaves a focused name field as it is
                auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                field->setText(QDir(picturesHome()).filePath(name));
                static_cast<QDialog *>(dialog)->accept();
            }};
}

} // namespace dazz::test
