// The host program as dazz_loom runs it, against the stand-in backend, walked page by page
// with the keyboard alone once signed up: each page's shortcuts (Ctrl+F, Ctrl+N, Ctrl+S, Esc),
// Enter and Space on its controls, Tab through it, and where the focus is after each overlay
// closes. The kit's dialogs too: its canvas sizes with the close-up, and the legend scan's
// review with its row sheets. A focus that is not where the user's next key belongs is a
// fault; every fault of the walk is listed at its end.

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "keyboard_steps.h"

using namespace Qt::StringLiterals;
using namespace dazz::test;

namespace {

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
    // each of the five ready rows, then its symbol button (the stand-in keeps legend symbols)
    QStringList readyRows;
    for (int i = 0; i < 5; ++i)
        readyRows << u"legendReadyRow"_s << u"legendSymbolButton"_s;
    const QStringList reviewOrder = QStringList{u"legendScanCancel"_s,
                                                u"legendScanAdd"_s,
                                                u"legendScanClose"_s,
                                                u"legendCropAgain"_s,
                                                u"legendCandidate"_s,
                                                u"legendOther"_s,
                                                u"legendAddAsCustom"_s}
                                    + readyRows;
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
                 QStringList{u"legendScanCancel"_s,
                             u"legendScanAdd"_s,
                             u"legendScanClose"_s,
                             u"legendCropAgain"_s,
                             u"legendChange"_s}
                     + readyRows),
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
    return joined({signUpSteps(u"keyboard.walk@example.com"_s, u"Secret-12345"_s),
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
                   {walkDone(window)}});
}

} // namespace

int main(int argc, char **argv)
{
    return keyboardWalkVerdict("keyboard walk",
                               runProgramThrough(argc, argv, "keyboard walk", walk));
}
