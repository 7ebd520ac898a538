#pragma once

// Steps of the keyboard walks: keys as the user gives them, Tab rounds, and checks of where
// the focus is after each key. A focus that is not where the user's next key belongs is a
// fault; the walks list every fault at their end (keyboardWalkVerdict).

#include <cstdio>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "walk_steps.h"

namespace dazz::test {

using namespace Qt::StringLiterals;

inline QStringList &faults()
{
    static QStringList all;
    return all;
}

inline QString describe(const QWidget *widget)
{
    if (!widget)
        return u"nothing"_s;
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
}

// The name a Tab check knows a control by: its object name without the row number or code
// that tells rows and candidates apart ("legendReadyRow3", "legendCandidate_3064"), else its
// class.
inline QString controlName(const QWidget *widget)
{
    if (!widget)
        return u"nothing"_s;
    static const QRegularExpression numbered(u"(_.*|\\d+)$"_s);
    QString name = widget->objectName();
    name.remove(numbered);
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// Whether `widget` is the one named `name` (by its object name or controlName) or inside it.
inline bool isOrIsIn(const QWidget *widget, const QString &name)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->objectName() == name || controlName(w) == name)
            return true;
    }
    return false;
}

// Waits (a short while) for the focus to be in the shown widget named `name`; records a fault
// when it does not come there.
inline Step expectFocus(const QString &what, const QString &name)
{
    auto timer = std::make_shared<QElapsedTimer>();
    const auto there = [name] { return isOrIsIn(QApplication::focusWidget(), name); };
    return {"focus checked",
            [timer, there] {
                // no window manager here gives the activation back when a window closes
                if (!QApplication::activeWindow())
                    SetForegroundWindow(mainWindow());
                if (!timer->isValid())
                    timer->start();
                return there() || timer->elapsed() > 3000;
            },
            [what, name, there] {
                if (!there()) {
                    faults().append(what + u": the focus is on "_s
                                    + describe(QApplication::focusWidget()) + u", not in "_s
                                    + name);
                }
            }};
}

// A key to the focused widget, once the window is in front.
inline std::vector<Step> key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {inFront(),
            {"key", [] { return true; }, [pressed, modifiers] { pressKey(pressed, modifiers); }}};
}

// The user tabs to `name` (given the focus as Tab gives it) and presses `pressed` on it.
inline std::vector<Step> keyOn(const QString &name, Qt::Key pressed)
{
    return {inFront(),
            {"control shown",
             [name] { return shown(name) != nullptr; },
             [name, pressed] {
                 QWidget *control = shown(name);
                 control->setFocus(Qt::TabFocusReason);
                 QTest::keyClick(control, pressed);
             }}};
}

inline Step waitShown(const QString &name)
{
    return {"shown", [name] { return shown(name) != nullptr; }, [] {}};
}

inline Step waitGone(const QString &name)
{
    return {"gone", [name] { return shown(name) == nullptr; }, [] {}};
}

// Tab moves the focus forward through shown, enabled controls of the window: never to a
// hidden one, nor out of the window.
inline std::vector<Step> tabThrough(const QString &what, int presses)
{
    std::vector<Step> steps;
    for (int i = 0; i < presses; ++i) {
        steps.push_back(inFront());
        steps.push_back({"tab",
                         [] { return true; },
                         [what] {
                             QWidget *before = QApplication::focusWidget();
                             pressKey(Qt::Key_Tab);
                             QWidget *after = QApplication::focusWidget();
                             if (!after || !after->isVisible() || !after->isEnabled()
                                 || after == before || after->window() != shell()->window()) {
                                 faults().append(what + u": Tab went from "_s + describe(before)
                                                 + u" to "_s + describe(after));
                             }
                         }});
    }
    return steps;
}

// An overlay opened with `pressed` on `control`, closed with Esc: the focus goes back to it.
inline std::vector<Step>
overlayFrom(const QString &control, Qt::Key pressed, const QString &overlay)
{
    return joined({keyOn(control, pressed),
                   {waitShown(overlay), pause("overlay settled", 200)},
                   key(Qt::Key_Escape),
                   {waitGone(overlay), expectFocus(overlay + u" closed"_s, control)}});
}

inline bool isShownControl(const QString &name)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->isVisible() && widget->isEnabled() && controlName(widget) == name)
            return true;
    }
    return false;
}

// The controls' names in a round of Tab presses from the focus, once each in a run of the
// same name; empty when the focus does not come back to where the round started.
inline QStringList tabRound()
{
    QStringList names;
    QWidget *first = nullptr;
    for (int i = 0; i < 80; ++i) {
        pressKey(Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (i == 0)
            first = now;
        else if (now == first)
            return names;
        if (names.isEmpty() || names.last() != controlName(now))
            names.append(controlName(now));
        if (!now)
            break;
    }
    return {};
}

// Tab goes round the overlay in reading order: once round it visits, in this order, each of
// `order` that is shown and enabled, and nothing else.
inline std::vector<Step> tabOrder(const QString &what, const QStringList &order)
{
    return {inFront(),
            {"tab order",
             [] { return true; },
             [what, order] {
                 QStringList expected;
                 for (const QString &name : order) {
                     if (isShownControl(name))
                         expected.append(name);
                 }
                 QStringList seen = tabRound();
                 // the round starts where the focus was: from the first control on
                 const qsizetype start = expected.isEmpty() ? -1 : seen.indexOf(expected.first());
                 if (start > 0)
                     seen = seen.mid(start) + seen.mid(0, start);
                 if (seen.size() > 1 && seen.first() == seen.last())
                     seen.removeLast();
                 if (seen != expected) {
                     faults().append(what + u": Tab goes "_s + seen.join(u" → "_s) + u", not "_s
                                     + expected.join(u" → "_s));
                 }
             }}};
}

// The user presses Tab until the focus is on the control named `name` (by controlName) and
// then presses `pressed` there; a fault when Tab never gets there.
inline std::vector<Step> tabToAndPress(const QString &what, const QString &name, Qt::Key pressed)
{
    return {inFront(),
            {"tabbed to",
             [name] { return isShownControl(name); },
             [what, name, pressed] {
                 for (int i = 0; i < 80; ++i) {
                     if (controlName(QApplication::focusWidget()) == name) {
                         pressKey(pressed);
                         return;
                     }
                     pressKey(Qt::Key_Tab);
                 }
                 faults().append(what + u": Tab does not reach "_s + name);
             }}};
}

// The page of `tab` through its sidebar entry, reached with Tab and chosen with Space; the
// focus goes into it.
inline std::vector<Step> openTab(const QString &tab)
{
    const QString page = u"page:"_s + tab;
    return joined({tabToAndPress(u"sidebar"_s, u"sidebarItem:"_s + tab, Qt::Key_Space),
                   {waitShown(page), pause("page settled", 200)},
                   {expectFocus(tab + u" chosen from the sidebar"_s, page)}});
}

inline Step typed(const QString &text)
{
    return {"typed",
            [] { return true; },
            [text] { QTest::keyClicks(QApplication::focusWidget(), text); }};
}

// A cover pasted into the editor as the user does: Shift+Tab out of the name field to the
// picture, Ctrl+V there.
inline std::vector<Step> pastedCover()
{
    return joined({{{"cover on the clipboard",
                     [] { return true; },
                     [] {
                         QImage cover(360, 480, QImage::Format_RGB32);
                         for (int y = 0; y < cover.height(); ++y) {
                             for (int x = 0; x < cover.width(); ++x)
                                 cover.setPixel(x, y, qRgb(x * 255 / 360, 90, y * 255 / 480));
                         }
                         QApplication::clipboard()->setImage(cover);
                     }}},
                   key(Qt::Key_Backtab),
                   key(Qt::Key_V, Qt::ControlModifier),
                   {{"cover pasted",
                     [] { return shown(u"changeButton"_s, shown(u"imageSlot"_s, editor())); },
                     [] {}}}});
}

// The walk's exit code: its run's, or 1 when it found a fault (each printed).
inline int keyboardWalkVerdict(const char *run, int status)
{
    for (const QString &fault : std::as_const(faults()))
        std::fprintf(stderr, "%s: fault: %s\n", run, qPrintable(fault));
    return status != 0 || !faults().isEmpty() ? 1 : 0;
}

} // namespace dazz::test
