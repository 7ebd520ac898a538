// The host program as dazz_loom runs it, against the stand-in backend, walked page by page
// with the keyboard alone once signed up: each page's shortcuts (Ctrl+F, Ctrl+N, Ctrl+S, Esc),
// Enter and Space on its controls, Tab through it, and where the focus is after each overlay
// closes. The kit's dialogs too: its canvas sizes with the close-up, and the legend scan's
// review with its row sheets. A focus that is not where the user's next key belongs is a
// fault; every fault of the walk is listed at its end.

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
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

// The name a Tab check knows a control by: its object name without the row number or code
// that tells rows and candidates apart ("legendReadyRow3", "legendCandidate_3064"), else its
// class.
QString controlName(const QWidget *widget)
{
    if (!widget)
        return u"nothing"_s;
    static const QRegularExpression numbered(u"(_.*|\\d+)$"_s);
    QString name = widget->objectName();
    name.remove(numbered);
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// Whether `widget` is the one named `name` (by its object name or controlName) or inside it.
bool isOrIsIn(const QWidget *widget, const QString &name)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->objectName() == name || controlName(w) == name)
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

bool isShownControl(const QString &name)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->isVisible() && widget->isEnabled() && controlName(widget) == name)
            return true;
    }
    return false;
}

// The controls' names in a round of Tab presses from the focus, once each in a run of the
// same name; empty when the focus does not come back to where the round started.
QStringList tabRound()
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
std::vector<Step> tabOrder(const QString &what, const QStringList &order)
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
std::vector<Step> tabToAndPress(const QString &what, const QString &name, Qt::Key pressed)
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

Step typed(const QString &text)
{
    return {"typed",
            [] { return true; },
            [text] { QTest::keyClicks(QApplication::focusWidget(), text); }};
}

// A cover pasted into the editor as the user does: Shift+Tab out of the name field to the
// picture, Ctrl+V there.
std::vector<Step> pastedCover()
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

// A kit page: search, a new kit left with Esc, a new kit saved with Ctrl+S, its overlays (the
// hours dialog where the kit logs time), `whileOpen` on the saved kit, and Esc to leave it.
std::vector<Step> kitPage(const QString &tab,
                          const QString &name,
                          bool logsTime,
                          const std::vector<Step> &cover = {},
                          const std::vector<Step> &whileOpen = {})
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
        cover,
        key(Qt::Key_S, Qt::ControlModifier),
        {waitGone(u"desktopProjectEditor"_s),
         waitShown(u"projectInspector"_s),
         expectFocus(tab + u": the new kit saved with Ctrl+S"_s, u"page:"_s + tab)},
        tabThrough(tab, 6),
        overlayFrom(u"kitTagsRow"_s, Qt::Key_Return, u"tagsPopover"_s),
        hours,
        whileOpen,
        key(Qt::Key_Escape),
        {waitGone(u"projectInspector"_s),
         expectFocus(tab + u": the kit left with Esc"_s, u"page:"_s + tab)},
    });
}

// The canvas sizes of the kit's photo from its details, in reading order, each switch and
// size with Space, the other size typed, a pane's close-up and back: Esc closes the close-up,
// then the dialog, the focus back on what opened each.
std::vector<Step> canvasSizes()
{
    const QStringList sizesOrder{u"stepCloseButton"_s,
                                 u"canvasSizePicture"_s,
                                 u"canvasSizeRadio"_s,
                                 u"zoomOutButton"_s,
                                 u"zoomSlider"_s,
                                 u"zoomInButton"_s,
                                 u"sizeChip"_s,
                                 u"otherSizeChip"_s,
                                 u"squareSegment"_s,
                                 u"roundSegment"_s,
                                 u"cmSegment"_s,
                                 u"inchSegment"_s,
                                 u"canvasSizeUseButton"_s};
    const QString view = u"desktopCanvasSizesView"_s;
    return joined({
        keyOn(u"tab0"_s, Qt::Key_Space),
        tabToAndPress(u"kit details"_s, u"kitDrillsButton"_s, Qt::Key_Space),
        {waitShown(view), pause("sizes settled", 300), expectFocus(u"canvas sizes opened"_s, view)},
        tabOrder(u"canvas sizes"_s, sizesOrder),
        tabToAndPress(u"canvas sizes"_s, u"roundSegment"_s, Qt::Key_Space),
        {expectFocus(u"canvas sizes: round drills"_s, u"roundSegment"_s)},
        tabToAndPress(u"canvas sizes"_s, u"inchSegment"_s, Qt::Key_Space),
        {expectFocus(u"canvas sizes: inches"_s, u"inchSegment"_s)},
        tabOrder(u"canvas sizes in inches"_s, sizesOrder),
        tabToAndPress(u"canvas sizes"_s, u"sizeChip"_s, Qt::Key_Space),
        {expectFocus(u"canvas sizes: a size chip"_s, u"sizeChip"_s)},
        tabToAndPress(u"canvas sizes"_s, u"canvasSizeRadio"_s, Qt::Key_Space),
        {expectFocus(u"canvas sizes: a size picked"_s, u"canvasSizeRadio"_s)},
        tabToAndPress(u"canvas sizes"_s, u"otherSizeChip"_s, Qt::Key_Space),
        {waitShown(u"otherSizeForm"_s),
         expectFocus(u"canvas sizes: other size"_s, u"otherWidthEdit"_s),
         typed(u"35"_s)},
        key(Qt::Key_Return),
        {expectFocus(u"canvas sizes: other size's width entered"_s, u"otherHeightEdit"_s),
         typed(u"45"_s)},
        key(Qt::Key_Return),
        {waitGone(u"otherSizeForm"_s),
         expectFocus(u"canvas sizes: other size used"_s, u"otherSizeChip"_s)},
        overlayFrom(u"otherSizeChip"_s, Qt::Key_Space, u"otherSizeForm"_s),
        tabToAndPress(u"canvas sizes"_s, u"canvasSizePicture"_s, Qt::Key_Return),
        {waitShown(u"canvasCloseupPage"_s), pause("close-up settled", 300)},
        // the shape options are one group, as radio buttons: Tab reaches it once, the arrows
        // move in it
        tabOrder(u"canvas close-up"_s, {u"closeupCloseButton"_s, u"closeupSquareOption"_s}),
        tabToAndPress(u"canvas close-up"_s, u"closeupSquareOption"_s, Qt::Key_Space),
        key(Qt::Key_Right),
        {expectFocus(u"canvas close-up: Right from square drills"_s, u"closeupRoundOption"_s),
         {"round drills chosen",
          [] { return true; },
          [] {
              auto *round = shown<QAbstractButton>(u"closeupRoundOption"_s);
              if (!round || !round->isChecked())
                  faults().append(u"canvas close-up: Right does not choose round drills"_s);
          }}},
        key(Qt::Key_Escape),
        {waitGone(u"canvasCloseupPage"_s),
         expectFocus(u"canvas close-up closed with Esc"_s, u"canvasSizePicture"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"canvasSizesDialog"_s),
         expectFocus(u"canvas sizes closed with Esc"_s, u"kitDrillsButton"_s)},
    });
}

// A legend with a code out of its ascending order (the stand-in doubts it and offers the codes
// between its neighbours: a row sheet settles it) and the code no list holds of the shared
// legend (the custom colour sheet).
Step legendWithRowsToCheck()
{
    return {"legend with rows to check",
            [] { return true; },
            [] {
                QList<LegendLine> lines = sampleLegend().mid(0, 5);
                lines.insert(4, {u"Q"_s, u"310"_s, u"64"_s});
                lines.append({u"Z"_s, u"3069"_s, u"120"_s});
                renderLegend(lines).save(QDir(picturesHome()).filePath(u"legend_rows.png"_s));
            }};
}

// The sheet `sheet` opened from `opener`: its first field `field` takes the focus, Tab goes
// round it in `order`, Esc closes it with the focus back on the opener, Space opens it again.
std::vector<Step> sheetFrom(const QString &opener,
                            const QString &sheet,
                            const QString &field,
                            const QStringList &order)
{
    return joined({{waitShown(sheet), expectFocus(sheet + u" opened"_s, field)},
                   tabOrder(sheet, order),
                   key(Qt::Key_Escape),
                   {waitGone(sheet), expectFocus(sheet + u" closed with Esc"_s, opener)},
                   key(Qt::Key_Space),
                   {waitShown(sheet), expectFocus(sheet + u" opened again"_s, field)}});
}

// The legend scan from the kit's colours: the legend picked in the file dialog, read by the
// stand-in, its review in reading order; a ready row ticked off and on with Space; the unread
// row's sheet left with Esc and answered with Enter, its row changed and a candidate chosen;
// the unlisted row's custom colour sheet left with Esc and used with a code of the lists;
// Esc leaves the scan. The focus is checked after each sheet and each pick.
std::vector<Step> legendReview()
{
    const auto fault = [](const QString &text) { faults().append(u"legend scan: "_s + text); };
    const QStringList reviewOrder{u"legendScanCancel"_s,
                                  u"legendScanAdd"_s,
                                  u"legendScanClose"_s,
                                  u"legendCropAgain"_s,
                                  u"legendCandidate"_s,
                                  u"legendOther"_s,
                                  u"legendAddAsCustom"_s,
                                  u"legendReadyRow"_s};
    return joined({
        {legendWithRowsToCheck()},
        keyOn(u"tab2"_s, Qt::Key_Space),
        tabToAndPress(u"kit colours"_s, u"addColorsButton"_s, Qt::Key_Space),
        tabToAndPress(u"ways to add colours"_s, u"addColorsScanWay"_s, Qt::Key_Space),
        {waitShown(u"legendScanDialog"_s),
         expectFocus(u"legend scan opened"_s, u"legendScanDialog"_s)},
        tabToAndPress(u"legend photo step"_s, u"legendChooseFile"_s, Qt::Key_Space),
        {pickPictureFile(u"legend_rows.png"_s, fault),
         waitShown(u"legendReadColors"_s),
         expectFocus(u"legend crop after the file dialog"_s, u"legendScanDialog"_s)},
        tabToAndPress(u"legend crop"_s, u"legendReadColors"_s, Qt::Key_Space),
        // the stand-in reads the picture: as long as the machine needs
        {waitShown(u"legendCheck"_s),
         pause("review settled", 300),
         expectFocus(u"legend review shown"_s, u"legendScanDialog"_s)},
        tabOrder(u"legend review"_s, reviewOrder),
        tabToAndPress(u"legend review"_s, u"legendReadyRow"_s, Qt::Key_Space),
        {expectFocus(u"legend review: a ready row ticked off"_s, u"legendReadyRow"_s)},
        key(Qt::Key_Space),
        {expectFocus(u"legend review: the ready row ticked on"_s, u"legendReadyRow"_s)},
        tabToAndPress(u"legend review"_s, u"legendOther"_s, Qt::Key_Space),
        sheetFrom(u"legendOther"_s,
                  u"legendRowSheet"_s,
                  u"legendRowCode"_s,
                  {u"legendSheetClose"_s,
                   u"legendOption"_s,
                   u"legendRowCode"_s,
                   u"legendRowLeaveOut"_s,
                   u"legendRowPrimary"_s}),
        tabToAndPress(u"row sheet"_s, u"legendOption"_s, Qt::Key_Space),
        {expectFocus(u"row sheet: an option chosen"_s, u"legendOption"_s)},
        // Enter in the empty code field takes the candidate chosen
        tabToAndPress(u"row sheet"_s, u"legendRowCode"_s, Qt::Key_Return),
        {waitGone(u"legendRowSheet"_s),
         expectFocus(u"legend review: a row settled with Enter"_s, u"legendChange"_s)},
        key(Qt::Key_Space),
        {expectFocus(u"legend review: a settled row changed"_s, u"legendCandidate"_s)},
        key(Qt::Key_Space),
        {expectFocus(u"legend review: a candidate picked"_s, u"legendChange"_s)},
        tabToAndPress(u"legend review"_s, u"legendAddAsCustom"_s, Qt::Key_Space),
        sheetFrom(u"legendAddAsCustom"_s,
                  u"legendCustomColorSheet"_s,
                  u"legendCustomCode"_s,
                  {u"legendSheetClose"_s,
                   u"legendCustomCode"_s,
                   u"legendCustomName"_s,
                   u"legendCustomChoose"_s,
                   u"legendCustomLeaveOut"_s,
                   u"legendCustomPrimary"_s}),
        key(Qt::Key_A, Qt::ControlModifier),
        {typed(u"3064"_s)},
        tabToAndPress(u"custom colour sheet"_s, u"legendCustomPrimary"_s, Qt::Key_Space),
        {waitGone(u"legendCustomColorSheet"_s),
         expectFocus(u"legend review: a row settled in its sheet"_s, u"legendChange"_s)},
        tabOrder(u"legend review, rows settled"_s,
                 {u"legendScanCancel"_s,
                  u"legendScanAdd"_s,
                  u"legendScanClose"_s,
                  u"legendCropAgain"_s,
                  u"legendChange"_s,
                  u"legendReadyRow"_s}),
        key(Qt::Key_Escape),
        {{"scan left",
          [] { return !shown(u"legendScanDialog"_s) || shown<QAbstractButton>(u"questionYes"_s); },
          [] {}},
         waitGone(u"legendScanDialog"_s),
         expectFocus(u"legend scan left with Esc"_s, u"addColorsButton"_s)},
        // the inspector shows the next kit on the tab it shows now
        keyOn(u"tab0"_s, Qt::Key_Space),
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
         {picturesWritten()},
         kitPage(u"projects"_s,
                 u"Harbour Lights"_s,
                 true,
                 pastedCover(),
                 joined({canvasSizes(), legendReview()})),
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
