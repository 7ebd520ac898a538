// The host program as dazz_loom runs it, against the stand-in backend, walked with the
// keyboard alone through the colour pickers once signed up: the kit's "Pick Colors" dialog
// with codes typed one after another, the palette behind the legend scan's "Choose" and
// behind the custom colour dialog's colour well; then the sidebar's "Restart to update" entry
// once an update is in. A focus that is not where the user's next key belongs is a fault;
// every fault of the walk is listed at its end.

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "fake_update_framework.h"
#include "keyboard_steps.h"

using namespace Qt::StringLiterals;
using namespace dazz::test;

namespace {

std::shared_ptr<FakeUpdateFramework> &updateFramework()
{
    static std::shared_ptr<FakeUpdateFramework> framework;
    return framework;
}

// The picker's title counts the ticked colours: "Pick Colors (3 picked)".
Step pickedCount(const QString &what, int count)
{
    const QString expected = u"(%1 picked)"_s.arg(count);
    return {"picked counted",
            [] { return true; },
            [what, expected] {
                const auto *title = shown<QLabel>(u"pickerTitle"_s);
                if (!title || !title->text().contains(expected)) {
                    faults().append(what + u": the title reads \""_s
                                    + (title ? title->text() : QString()) + u"\", not "_s
                                    + expected);
                }
            }};
}

// The search holds `text` (typed keys reach it wherever the focus was in the picker).
Step searchHolds(const QString &what, const QString &text)
{
    return {"search checked",
            [] { return true; },
            [what, text] {
                const auto *search = shown<QLineEdit>(u"pickerSearch"_s);
                if (!search || search->text() != text) {
                    faults().append(what + u": the search holds \""_s
                                    + (search ? search->text() : QString()) + u"\", not \""_s + text
                                    + u'"');
                }
            }};
}

// Keys typed one by one, each to the widget with the focus then, as the user's keyboard does.
Step typedKeys(const QString &text)
{
    return {"typed",
            [] { return true; },
            [text] {
                for (const QChar c : text)
                    QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            }};
}

// A kit named `name`, saved from the projects page; its inspector stays open.
std::vector<Step> newKit(const QString &name)
{
    return joined({openTab(u"projects"_s),
                   key(Qt::Key_N, Qt::ControlModifier),
                   {waitShown(u"desktopProjectEditor"_s),
                    expectFocus(u"projects: Ctrl+N"_s, u"projectNameEdit"_s),
                    typed(name)},
                   key(Qt::Key_S, Qt::ControlModifier),
                   {waitGone(u"desktopProjectEditor"_s), waitShown(u"projectInspector"_s)}});
}

// The kit's "Pick Colors" from its colours: the focus in the search; Esc leaves it for the
// button that opened it. Codes typed and picked with Enter one after another, a tile picked
// in the list with Space, and the next code typed from there reaches the search; applied
// with Ctrl+Enter.
std::vector<Step> pickColors()
{
    const auto opened = [](const QString &what) {
        return joined(
            {tabToAndPress(what, u"addColorsButton"_s, Qt::Key_Space),
             tabToAndPress(u"ways to add colours"_s, u"addColorsPickWay"_s, Qt::Key_Space),
             {waitShown(u"colorsPicker"_s),
              pause("picker settled", 300),
              expectFocus(what + u": the picker opened"_s, u"pickerSearch"_s)}});
    };
    return joined({
        keyOn(u"tab2"_s, Qt::Key_Space),
        opened(u"kit colours"_s),
        tabOrder(u"colour picker"_s,
                 {u"pickerSearch"_s, u"pickerCancel"_s, u"pickerApply"_s, u"colorsPickerList"_s}),
        key(Qt::Key_Escape),
        {waitGone(u"colorsPicker"_s),
         expectFocus(u"colour picker closed with Esc"_s, u"addColorsButton"_s)},
        opened(u"kit colours again"_s),
        {typedKeys(u"310"_s)},
        key(Qt::Key_Return),
        {expectFocus(u"colour picker: a code picked with Enter"_s, u"pickerSearch"_s),
         pickedCount(u"colour picker: 310 and Enter"_s, 1),
         typedKeys(u"3865"_s),
         searchHolds(u"colour picker: the next code typed"_s, u"3865"_s)},
        key(Qt::Key_Return),
        {pickedCount(u"colour picker: 3865 and Enter"_s, 2)},
        // a name of several colours, none ticked: Enter takes the focus to the list, Right to
        // the next tile, Space ticks it
        {typedKeys(u"Desert"_s)},
        key(Qt::Key_Return),
        {expectFocus(u"colour picker: Enter on a name of several"_s, u"colorsPickerList"_s)},
        key(Qt::Key_Right),
        key(Qt::Key_Space),
        {expectFocus(u"colour picker: a tile picked with Space"_s, u"colorsPickerList"_s),
         pickedCount(u"colour picker: a tile and Space"_s, 3),
         typedKeys(u"B5200"_s),
         expectFocus(u"colour picker: a code typed after a tile"_s, u"pickerSearch"_s),
         searchHolds(u"colour picker: a code typed after a tile"_s, u"B5200"_s)},
        key(Qt::Key_Return),
        {pickedCount(u"colour picker: B5200 and Enter"_s, 4)},
        // the list's tile is the code's own: Enter there ticks it off again
        tabToAndPress(u"colour picker"_s, u"colorsPickerList"_s, Qt::Key_Return),
        {pickedCount(u"colour picker: the tile and Enter"_s, 3)},
        key(Qt::Key_Return, Qt::ControlModifier),
        {waitGone(u"colorsPicker"_s),
         expectFocus(u"colour picker applied with Ctrl+Enter"_s, u"addColorsButton"_s)},
    });
}

// The palette opened from `opener` by `pressed`: the focus on the colour held now, Tab once
// through it (the palette's grid is one stop, the arrows move in it), Esc back to the opener;
// opened again, a shade chosen with the arrows and Space, the focus back on the opener.
std::vector<Step>
paletteFrom(const QString &what, const QString &opener, Qt::Key pressed, const QString &palette)
{
    return joined({
        tabToAndPress(what, opener, pressed),
        {waitShown(palette),
         pause("palette settled", 200),
         expectFocus(what + u": the palette opened"_s, u"currentSwatch"_s)},
        tabOrder(what + u": the palette"_s, {u"currentSwatch"_s, u"swatch"_s, u"paletteCancel"_s}),
        key(Qt::Key_Escape),
        {waitGone(palette), expectFocus(what + u": the palette closed with Esc"_s, opener)},
        key(Qt::Key_Space),
        {waitShown(palette), pause("palette settled", 200)},
        tabToAndPress(what + u": the palette"_s, u"swatch"_s, Qt::Key_Right),
        key(Qt::Key_Down),
        {expectFocus(what + u": a shade chosen with the arrows"_s, u"swatch"_s)},
        key(Qt::Key_Space),
        {waitGone(palette), expectFocus(what + u": a shade picked with Space"_s, opener)},
    });
}

// The legend scan's custom colour sheet for the code no list holds: its "Choose" opens the
// palette. Esc leaves the sheet and the scan.
std::vector<Step> legendChoose()
{
    const auto fault = [](const QString &text) { faults().append(u"legend scan: "_s + text); };
    return joined({
        tabToAndPress(u"kit colours"_s, u"addColorsButton"_s, Qt::Key_Space),
        tabToAndPress(u"ways to add colours"_s, u"addColorsScanWay"_s, Qt::Key_Space),
        {waitShown(u"legendScanDialog"_s)},
        tabToAndPress(u"legend photo step"_s, u"legendChooseFile"_s, Qt::Key_Space),
        {pickPictureFile(u"legend.png"_s, fault), waitShown(u"legendReadColors"_s)},
        tabToAndPress(u"legend crop"_s, u"legendReadColors"_s, Qt::Key_Space),
        {waitShown(u"legendCheck"_s), pause("review settled", 300)},
        tabToAndPress(u"legend review"_s, u"legendAddAsCustom"_s, Qt::Key_Space),
        {waitShown(u"legendCustomColorSheet"_s),
         expectFocus(u"custom colour sheet opened"_s, u"legendCustomCode"_s)},
        paletteFrom(u"custom colour sheet"_s,
                    u"legendCustomChoose"_s,
                    Qt::Key_Space,
                    u"legendPaletteDialog"_s),
        key(Qt::Key_Escape),
        {waitGone(u"legendCustomColorSheet"_s),
         expectFocus(u"custom colour sheet closed"_s, u"legendAddAsCustom"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"legendScanDialog"_s), expectFocus(u"legend scan left"_s, u"addColorsButton"_s)},
    });
}

// The custom colour dialog from the colours page: its fields and the well in reading order;
// Enter on the well opens the palette rather than saving; a colour chosen there; saved.
std::vector<Step> customColourDialog()
{
    return joined({
        openTab(u"colors"_s),
        key(Qt::Key_F, Qt::ControlModifier),
        key(Qt::Key_N, Qt::ControlModifier),
        {waitShown(u"customColorDialog"_s),
         expectFocus(u"custom colour: Ctrl+N"_s, u"customColorCode"_s)},
        tabOrder(u"custom colour dialog"_s,
                 {u"customColorCode"_s,
                  u"customColorName"_s,
                  u"customColorWell"_s,
                  u"customColorCancel"_s,
                  u"customColorSave"_s}),
        key(Qt::Key_Backtab),
        {expectFocus(u"custom colour dialog: Shift+Tab"_s, u"customColorCode"_s), typed(u"KW-1"_s)},
        paletteFrom(u"custom colour dialog"_s,
                    u"customColorWell"_s,
                    Qt::Key_Return,
                    u"materialPaletteDialog"_s),
        {{"dialog open after the palette",
          [] { return true; },
          [] {
              if (!shown(u"customColorDialog"_s))
                  faults().append(u"custom colour dialog: closed with the palette"_s);
          }}},
        tabToAndPress(u"custom colour dialog"_s, u"customColorSave"_s, Qt::Key_Return),
        {waitGone(u"customColorDialog"_s),
         expectFocus(u"custom colour saved with Enter"_s, u"searchEdit"_s)},
    });
}

// The update comes in: the restart prompt left with Esc, then the sidebar's entry reached
// with Tab and pressed with Enter, which hands the update over with a restart.
std::vector<Step> restartFromTheSidebar(HWND window)
{
    return joined({
        {{"update downloaded", [] { return true; }, [] { updateFramework()->releaseDownloads(); }},
         waitShown(u"desktopRestartPrompt"_s),
         pause("restart prompt settled", 300),
         expectFocus(u"restart prompt"_s, u"laterButton"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"desktopRestartPrompt"_s),
         expectFocus(u"restart prompt closed with Esc"_s, u"searchEdit"_s),
         waitShown(u"restartToUpdateItem"_s)},
        {inFront(),
         {"restarted from the sidebar",
          [] { return true; },
          [window] {
              bool reached = false;
              for (int i = 0; i < 80 && !reached; ++i) {
                  reached = controlName(QApplication::focusWidget()) == u"restartToUpdateItem"_s;
                  pressKey(reached ? Qt::Key_Return : Qt::Key_Tab);
              }
              if (!reached)
                  faults().append(u"sidebar: Tab does not reach the restart entry"_s);
              // the host closes the window once the update is handed over; should it not
              QTimer::singleShot(reached ? 60000 : 0,
                                 [window] { PostMessageW(window, WM_CLOSE, 0, 0); });
          }}},
    });
}

// Enter on the restart entry handed the update over once, with a restart.
bool restartedOnce()
{
    const auto handovers = updateFramework()->handovers();
    if (handovers.size() == 1 && handovers.front().restart && !handovers.front().silent)
        return true;
    faults().append(u"sidebar: the update was handed over %1 times, not once with a restart"_s.arg(
        handovers.size()));
    return false;
}

std::vector<Step> walk(HWND window, const QString &)
{
    mainWindow() = window;
    return joined({signUpSteps(u"keys.pickers@example.com"_s, u"Secret-12345"_s),
                   {waitShown(u"desktopShell"_s)},
                   {picturesWritten()},
                   newKit(u"Harbour Lights"_s),
                   pickColors(),
                   legendChoose(),
                   customColourDialog(),
                   restartFromTheSidebar(window)});
}

// A recommended update, offered at once; its download waits until the walk lets it finish.
void scriptUpdate(dazz::runner::RunnerOptions &options, const QString &home)
{
    updateFramework() = std::make_shared<FakeUpdateFramework>();
    updateFramework()->setNextCheck(
        {dazz::updates::CheckOutcome::UpdateAvailable,
         dazz::updates::UpdateInfo{"2.0.0+200", "http://127.0.0.1:9/update.zip", 1, "00"}});
    updateFramework()->holdDownloads();
    options.updateManagers = updateFramework()->factory();
    const QString folder = home + u"/backend/desktop-updates/windows"_s;
    QDir().mkpath(folder);
    QFile policy(folder + u"/policy.json"_s);
    if (policy.open(QIODevice::WriteOnly))
        policy.write(R"({"default": "recommended"})");
}

} // namespace

int main(int argc, char **argv)
{
    const int status =
        runProgramThrough(argc, argv, "colour pickers keys walk", walk, scriptUpdate);
    restartedOnce();
    return keyboardWalkVerdict("colour pickers keys walk", status);
}
