// The host program as dazz_loom runs it, against the stand-in backend, walked page by page
// with the keyboard alone once signed up: each page's shortcuts (Ctrl+F, Ctrl+N, Ctrl+S, Esc),
// Enter and Space on its controls, Tab through it, and where the focus is after each overlay
// closes. A focus that is not where the user's next key belongs is a fault; every fault of
// the walk is listed at its end.

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "walk_steps.h"

using namespace Qt::StringLiterals;
using namespace dazz::test;

namespace {

QStringList &faults()
{
    static QStringList all;
    return all;
}

QString describe(const QWidget *widget)
{
    if (!widget)
        return u"nothing"_s;
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
}

// Whether `widget` is the one named `name` or inside it.
bool isOrIsIn(const QWidget *widget, const QString &name)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->objectName() == name)
            return true;
    }
    return false;
}

// Waits (a short while) for the focus to be in the shown widget named `name`; records a fault
// when it does not come there.
Step expectFocus(const QString &what, const QString &name)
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
std::vector<Step> key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {inFront(),
            {"key", [] { return true; }, [pressed, modifiers] { pressKey(pressed, modifiers); }}};
}

// The user tabs to `name` (given the focus as Tab gives it) and presses `pressed` on it.
std::vector<Step> keyOn(const QString &name, Qt::Key pressed)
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

Step waitShown(const QString &name)
{
    return {"shown", [name] { return shown(name) != nullptr; }, [] {}};
}

Step waitGone(const QString &name)
{
    return {"gone", [name] { return shown(name) == nullptr; }, [] {}};
}

// Tab moves the focus forward through shown, enabled controls of the window: never to a
// hidden one, nor out of the window.
std::vector<Step> tabThrough(const QString &what, int presses)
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

// The page of `tab` through its sidebar entry, chosen with Space; the focus goes into it.
std::vector<Step> openTab(const QString &tab)
{
    const QString page = u"page:"_s + tab;
    return joined({keyOn(u"sidebarItem:"_s + tab, Qt::Key_Space),
                   {waitShown(page), pause("page settled", 200)},
                   {expectFocus(tab + u" chosen from the sidebar"_s, page)}});
}

// An overlay opened with `pressed` on `control`, closed with Esc: the focus goes back to it.
std::vector<Step> overlayFrom(const QString &control, Qt::Key pressed, const QString &overlay)
{
    return joined({keyOn(control, pressed),
                   {waitShown(overlay), pause("overlay settled", 200)},
                   key(Qt::Key_Escape),
                   {waitGone(overlay), expectFocus(overlay + u" closed"_s, control)}});
}

// A kit page: search, a new kit left with Esc, a new kit saved with Ctrl+S, its overlays (the
// hours dialog where the kit logs time), and Esc to leave it.
std::vector<Step> kitPage(const QString &tab, const QString &name, bool logsTime)
{
    const std::vector<Step> hours =
        logsTime ? overlayFrom(u"sessionsAddPastTime"_s, Qt::Key_Space, u"hoursDialog"_s)
                 : std::vector<Step>();
    return joined({
        openTab(tab),
        key(Qt::Key_F, Qt::ControlModifier),
        {expectFocus(tab + u": Ctrl+F"_s, u"searchEdit"_s)},
        key(Qt::Key_N, Qt::ControlModifier),
        {waitShown(u"desktopProjectEditor"_s),
         expectFocus(tab + u": Ctrl+N"_s, u"projectNameEdit"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"desktopProjectEditor"_s),
         expectFocus(tab + u": the untouched editor left with Esc"_s, u"searchEdit"_s)},
        key(Qt::Key_N, Qt::ControlModifier),
        {waitShown(u"desktopProjectEditor"_s),
         {"kit named",
          [] {
              if (!QApplication::activeWindow())
                  SetForegroundWindow(mainWindow());
              return isOrIsIn(QApplication::focusWidget(), u"projectNameEdit"_s);
          },
          [name] { QTest::keyClicks(QApplication::focusWidget(), name); }}},
        key(Qt::Key_S, Qt::ControlModifier),
        {waitGone(u"desktopProjectEditor"_s),
         waitShown(u"projectInspector"_s),
         expectFocus(tab + u": the new kit saved with Ctrl+S"_s, u"page:"_s + tab)},
        tabThrough(tab, 6),
        overlayFrom(u"kitTagsRow"_s, Qt::Key_Return, u"tagsPopover"_s),
        hours,
        key(Qt::Key_Escape),
        {waitGone(u"projectInspector"_s),
         expectFocus(tab + u": the kit left with Esc"_s, u"page:"_s + tab)},
    });
}

std::vector<Step> coloursPage()
{
    return joined({
        openTab(u"colors"_s),
        key(Qt::Key_F, Qt::ControlModifier),
        {expectFocus(u"colors: Ctrl+F"_s, u"searchEdit"_s)},
        key(Qt::Key_N, Qt::ControlModifier),
        {waitShown(u"customColorDialog"_s), expectFocus(u"colors: Ctrl+N"_s, u"customColorCode"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"customColorDialog"_s),
         expectFocus(u"colors: the new colour left with Esc"_s, u"searchEdit"_s)},
        tabThrough(u"colors"_s, 6),
    });
}

std::vector<Step> statsPage()
{
    return joined({openTab(u"stats"_s), tabThrough(u"stats"_s, 4)});
}

std::vector<Step> settingsPage()
{
    return joined({
        openTab(u"settings"_s),
        tabThrough(u"settings"_s, 6),
        overlayFrom(u"exportRow"_s, Qt::Key_Return, u"exportPage"_s),
        overlayFrom(u"changePasswordButton"_s, Qt::Key_Space, u"changePasswordPage"_s),
        overlayFrom(u"logoutButton"_s, Qt::Key_Space, u"confirmLogoutFrame"_s),
    });
}

std::vector<Step> walk(HWND window, const QString &)
{
    mainWindow() = window;
    return joined(
        {signUpSteps(u"keyboard.walk@example.com"_s, u"Secret-12345"_s),
         {waitShown(u"desktopShell"_s)},
         kitPage(u"projects"_s, u"Harbour Lights"_s, true),
         kitPage(u"wishlist"_s, u"Lavender Fields"_s, false),
         coloursPage(),
         statsPage(),
         settingsPage(),
         {{"walk done", [] { return true; }, [window] { PostMessageW(window, WM_CLOSE, 0, 0); }}}});
}

} // namespace

int main(int argc, char **argv)
{
    const int status = runProgramThrough(argc, argv, "keyboard walk", walk);
    for (const QString &fault : std::as_const(faults()))
        std::fprintf(stderr, "keyboard walk: fault: %s\n", qPrintable(fault));
    return status != 0 || !faults().isEmpty() ? 1 : 0;
}
