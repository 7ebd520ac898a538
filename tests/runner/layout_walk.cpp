// The host program as dazz_loom runs it, against the stand-in backend, in the smallest window
// the shell allows: every page and dialog is opened in English and German (and once in the
// dark theme) and checked for widgets outside their visible parent, labels, buttons and
// placeholders too narrow for their text, and cut text fields; each screen is written as a
// screenshot. With DAZZ_WALK_LANGUAGES ("fr,es") the run walks those languages instead and
// writes the screenshots of the screens with a fault only (of all with DAZZ_WALK_SCREENSHOTS).

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "dazz_build_paths.h"
#include "fake_update_framework.h"
#include "layout_check.h"
#include "legend_pictures.h"
#include "walk_steps.h"

using namespace Qt::StringLiterals;
using namespace dazz::test;

namespace {

constexpr QSize kSmallest{1024, 700};

// What the walk found, one line per fault, and the screens it looked at.
struct Findings
{
    QStringList faults;
    int screens = 0;
};

Findings &findings()
{
    static Findings all;
    return all;
}

// Whether every screen is written, or only those with a fault.
bool &everyScreenshot()
{
    static bool all = true;
    return all;
}

// The faults of every shown window: the layout's, and texts cut short.
void checkScreen(const QString &screen, const QString &pass)
{
    ++findings().screens;
    const qsizetype before = findings().faults.size();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QVariantAnimation *animation : window->findChildren<QVariantAnimation *>())
            animation->setCurrentTime(animation->totalDuration());
        QStringList faults = layoutFaults(*window);
        faults += textFaults(*window);
        for (const QString &fault : std::as_const(faults)) {
            const QString line = pass + u' ' + screen + u": "_s + fault;
            if (!findings().faults.contains(line))
                findings().faults.append(line);
        }
    }
    QWidget *main = shell() ? shell()->window() : nullptr;
    if (main && (everyScreenshot() || findings().faults.size() > before)) {
        QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
        main->grab().save(QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u"/walk_"_s + screen + u'_'
                          + pass + u".png"_s);
    }
}

// The theme and language shown, as the screenshots name them: "light_en".
QString &pass()
{
    static QString shownNow = u"light_en"_s;
    return shownNow;
}

Step check(const char *what, const QString &screen, std::function<bool()> ready)
{
    return {what, std::move(ready), [screen] { checkScreen(screen, pass()); }};
}

Step passStep(const QString &name)
{
    return {"pass named", [] { return true; }, [name] { pass() = name; }};
}

// Opens a screen with `open` once `ready` holds, checks it once `shownName` shows, and
// leaves it with `close` until `shownName` is gone.
std::vector<Step> screen(const QString &name,
                         std::function<bool()> ready,
                         std::function<void()> open,
                         const QString &shownName,
                         std::function<void()> close)
{
    return {inFront(),
            {"ready to open", std::move(ready), std::move(open)},
            {"opened", [shownName] { return shown(shownName) != nullptr; }, [] {}},
            pause("settled", 300),
            check("checked", name, [] { return true; }),
            inFront(),
            {"closing", [] { return true; }, std::move(close)},
            {"closed", [shownName] { return shown(shownName) == nullptr; }, [] {}}};
}

// A screen opened by clicking the button `button` and closed by clicking `closeButton` (or
// by Esc when that is empty).
std::vector<Step> buttonScreen(const QString &name,
                               const QString &button,
                               const QString &shownName,
                               const QString &closeButton = {})
{
    return screen(
        name,
        [button] { return shown<QAbstractButton>(button) != nullptr; },
        [button] { click(button); },
        shownName,
        [closeButton] {
            if (closeButton.isEmpty())
                pressKey(Qt::Key_Escape);
            else
                click(closeButton);
        });
}

// The page of `tab`, checked as the screen `tab` + `suffix`.
std::vector<Step> tabPage(const QString &tab, const QString &suffix)
{
    const QString item = u"sidebarItem:"_s + tab;
    const QString pageName = u"page:"_s + tab;
    return {clickWhenShown("sidebar item shown", item),
            pause("page settled", 300),
            check("page shown", tab + suffix, [pageName] { return shown(pageName) != nullptr; })};
}

// Every tab's page; `suffix` tells the screens of the empty collection ("_empty") from those
// with kits, so that neither pass writes over the other's screenshots.
std::vector<Step> tabPages(const QString &suffix)
{
    return joined({
        tabPage(u"projects"_s, suffix),
        tabPage(u"colors"_s, suffix),
        tabPage(u"wishlist"_s, suffix),
        tabPage(u"stats"_s, suffix),
        tabPage(u"settings"_s, suffix),
    });
}

// A new kit (or wish) named `name` through the editor opened by `button` on `tab`.
std::vector<Step> addKit(const QString &tab, const QString &button, const QString &name)
{
    return joined({{clickWhenShown("tab for a new kit", u"sidebarItem:"_s + tab),
                    clickWhenShown("new kit", button),
                    {"editor shown",
                     [] { return editor() && shown(u"projectNameEdit"_s, editor()); },
                     [name] { typeInto(u"projectNameEdit"_s, name, editor()); }},
                    pause("editor settled", 300),
                    check("editor checked", tab + u"_editor"_s, [] { return true; }),
                    {"kit named", [] { return true; }, [] { click(u"saveButton"_s, editor()); }},
                    {"kit saved", [] { return editor() == nullptr; }, [] {}}}});
}

// The editor of a new kit on `tab`, left untouched by Cancel.
std::vector<Step> editorScreen(const QString &tab, const QString &button)
{
    return screen(
        tab + u"_new_kit_editor"_s,
        [button] { return shown<QAbstractButton>(button) != nullptr; },
        [button] { click(button); },
        u"desktopProjectEditor"_s,
        [] { click(u"cancelButton"_s, editor()); });
}

QWidget *inspector()
{
    return shown(u"projectInspector"_s);
}

// The kit's inspector, from its card in the list of the page shown.
std::vector<Step> selectFirstKit(const QString &tab)
{
    return {{"kit card shown",
             [tab] {
                 auto *view = shown<QAbstractItemView>(u"kitSections"_s, shown(u"page:"_s + tab));
                 return inspector()
                        || (view && view->model() && view->model()->rowCount() > 0
                            && view->model()->rowCount(view->model()->index(0, 0)));
             },
             [tab] {
                 if (inspector())
                     return;
                 auto *view = shown<QAbstractItemView>(u"kitSections"_s, shown(u"page:"_s + tab));
                 const QModelIndex kit = view->model()->index(0, 0, view->model()->index(0, 0));
                 const QRect card = view->visualRect(kit);
                 QTest::mouseClick(view->viewport(),
                                   Qt::LeftButton,
                                   {},
                                   QPoint(card.center().x(), card.top() + card.height() / 4));
             }},
            {"inspector shown", [] { return inspector() != nullptr; }, [] {}}};
}

// Every tab of the inspector shown.
std::vector<Step> inspectorTabs(const QString &tab)
{
    std::vector<Step> steps;
    for (int i = 0; i < 4; ++i) {
        const QString name = u"tab%1"_s.arg(i);
        steps.push_back({"inspector tab",
                         [] { return inspector() != nullptr; },
                         [name] {
                             if (auto *button = shown<QAbstractButton>(name, inspector()))
                                 button->click();
                         }});
        steps.push_back(pause("inspector tab settled", 300));
        steps.push_back(
            check("inspector tab checked", tab + u"_inspector_"_s + name, [] { return true; }));
    }
    return steps;
}

std::vector<Step> showInspectorTab(int index)
{
    const QString name = u"tab%1"_s.arg(index);
    return {{"inspector tab for a dialog",
             [name] { return shown<QAbstractButton>(name, inspector()) != nullptr; },
             [name] { shown<QAbstractButton>(name, inspector())->click(); }}};
}

std::vector<Step> kitDialogs()
{
    return joined({
        showInspectorTab(0),
        screen(
            u"tags"_s,
            [] { return shown(u"kitTagsRow"_s, inspector()) != nullptr; },
            [] {
                QWidget *row = shown(u"kitTagsRow"_s, inspector());
                row->setFocus(Qt::TabFocusReason);
                QTest::keyClick(row, Qt::Key_Return);
            },
            u"tagsPopover"_s,
            [] { pressKey(Qt::Key_Escape); }),
        showInspectorTab(3),
        buttonScreen(u"hours"_s, u"addPastTime"_s, u"hoursDialog"_s, u"hoursCancel"_s),
        showInspectorTab(2),
        screen(
            u"colour_picker"_s,
            [] { return shown<QAbstractButton>(u"addColorsButton"_s) != nullptr; },
            [] {
                click(u"addColorsButton"_s);
                if (shown<QAbstractButton>(u"addColorsPickWay"_s))
                    click(u"addColorsPickWay"_s);
            },
            u"colorsPicker"_s,
            [] { click(u"pickerCancel"_s); }),
    });
}

std::vector<Step> settingsDialogs()
{
    return joined({
        {clickWhenShown("settings tab", u"sidebarItem:settings"_s)},
        buttonScreen(u"export"_s, u"exportRow"_s, u"exportPage"_s),
        buttonScreen(u"change_password"_s, u"changePasswordButton"_s, u"changePasswordPage"_s),
        buttonScreen(u"delete_account"_s, u"deleteAccountRow"_s, u"deleteAccountPage"_s),
        buttonScreen(u"currency"_s, u"currencyControl"_s, u"currencyPopover"_s),
        buttonScreen(u"logout"_s, u"logoutButton"_s, u"confirmLogoutFrame"_s, u"cancelButton"_s),
    });
}

// The shared pick, its fault among this walk's findings.
Step pickPicture(const QString &name)
{
    return pickPictureFile(
        name, [](const QString &fault) { findings().faults.append(pass() + u' ' + fault); });
}

// The inspector's tab `index`, once `name` shows in it.
std::vector<Step> inspectorTabWith(int index, const QString &name)
{
    return joined(
        {showInspectorTab(index),
         {{"inspector tab shown", [name] { return shown(name, inspector()) != nullptr; }, [] {}}}});
}

// A shown widget of the application's class `className`, under `parent`.
QWidget *shownOfClass(const char *className, const QWidget *parent)
{
    for (QWidget *widget : parent ? parent->findChildren<QWidget *>() : QList<QWidget *>()) {
        if (widget->inherits(className) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

std::vector<Step> photoTitleQuestion()
{
    return joined({inspectorTabWith(1, u"photoTiles"_s),
                   {{"add photo",
                     [] { return true; },
                     [] {
                         // the add tile comes first while the kit has no photos
                         QWidget *tiles = shown(u"photoTiles"_s, inspector());
                         QTest::mouseClick(tiles, Qt::LeftButton, {}, QPoint(30, 30));
                     }},
                    pickPicture(u"kit.png"_s),
                    {"photo title question",
                     [] { return shown<QAbstractButton>(u"imageTitleCancel"_s) != nullptr; },
                     [] {}},
                    pause("title question settled", 300),
                    check("title question checked", u"photo_title"_s, [] { return true; }),
                    // no photo, no title
                    clickWhenShown("title question cancelled", u"imageTitleCancel"_s),
                    {"title question closed",
                     [] { return shown(u"imageTitleField"_s) == nullptr; },
                     [] {}}}});
}

// The widths of the review's photo and rows, which a pick must not change.
QSize legendReviewWidths()
{
    QWidget *photo = shown(u"legendPhotoSide"_s);
    QWidget *rows = shown(u"legendRows"_s);
    return {photo ? photo->width() : -1, rows ? rows->width() : -1};
}

std::vector<Step> legendScan()
{
    auto before = std::make_shared<QSize>();
    return joined(
        {inspectorTabWith(2, u"addColorsButton"_s),
         {clickWhenShown("colours' add button", u"addColorsButton"_s),
          clickWhenShown("ways to add colours", u"addColorsScanWay"_s),
          {"legend scan's photo step",
           [] { return shown<QAbstractButton>(u"legendChooseFile"_s) != nullptr; },
           [] {}},
          pause("photo step settled", 300),
          check("photo step checked", u"legend_scan"_s, [] { return true; }),
          clickWhenShown("choose a legend photo", u"legendChooseFile"_s),
          pickPicture(u"legend.png"_s),
          {"legend crop step",
           [] { return shown<QAbstractButton>(u"legendReadColors"_s) != nullptr; },
           [] {}},
          pause("crop step settled", 300),
          check("crop step checked", u"legend_scan_crop"_s, [] { return true; }),
          clickWhenShown("read the legend", u"legendReadColors"_s),
          // the stand-in reads the picture: as long as the machine needs
          {"legend review", [] { return shown(u"legendCheck"_s) != nullptr; }, [] {}},
          pause("review settled", 300),
          check("review checked", u"legend_review"_s, [] { return true; }),
          {"a row to check",
           [] { return shown<QAbstractButton>(u"legendAddAsCustom"_s) != nullptr; },
           [before] {
               *before = legendReviewWidths();
               click(u"legendAddAsCustom"_s);
           }},
          {"custom colour sheet",
           [] { return shown<QAbstractButton>(u"legendCustomLeaveOut"_s) != nullptr; },
           [] {}},
          pause("sheet settled", 300),
          check("sheet checked", u"legend_custom_sheet"_s, [] { return true; }),
          // leaving the row out settles it: the review changes under the pointer
          clickWhenShown("row left out", u"legendCustomLeaveOut"_s),
          {"sheet closed", [] { return shown(u"legendCustomColorSheet"_s) == nullptr; }, [] {}},
          pause("pick settled", 300),
          {"picked",
           [] { return true; },
           [before] {
               checkScreen(u"legend_review_picked"_s, pass());
               if (legendReviewWidths() != *before) {
                   findings().faults.append(
                       pass()
                       + u" legend_review_picked: the photo and rows went from %1 × %2 to %3 × %4 px wide"_s
                             .arg(before->width())
                             .arg(before->height())
                             .arg(legendReviewWidths().width())
                             .arg(legendReviewWidths().height()));
               }
           }},
          clickWhenShown("review left", u"legendScanClose"_s),
          {"scan left",
           [] { return !shown(u"legendScanDialog"_s) || shown<QAbstractButton>(u"questionYes"_s); },
           [] {
               if (shown<QAbstractButton>(u"questionYes"_s))
                   click(u"questionYes"_s);
           }},
          {"scan closed", [] { return shown(u"legendScanDialog"_s) == nullptr; }, [] {}}}});
}

// The kit check's panel covers nothing of the page it checks for: neither its toolbar, whose
// controls would hide under it, nor its kits. Checked with the panel open, as `screen`.
Step kitCheckPanelCoversNothing(const QString &screen)
{
    return {"kit check panel beside the page",
            [] { return shown(u"kitCheckPanel"_s) != nullptr; },
            [screen] {
                QWidget *panel = shown(u"kitCheckPanel"_s);
                const QRect covering(panel->mapToGlobal(QPoint(0, 0)), panel->size());
                for (const QString &name : {u"desktopToolbar"_s, u"kitSections"_s}) {
                    QWidget *covered = shown(name, shown(u"page:projects"_s));
                    if (!covered)
                        continue;
                    const QRect area(covered->mapToGlobal(QPoint(0, 0)), covered->size());
                    if (area.intersects(covering)) {
                        findings().faults.append(pass() + u' ' + screen
                                                 + u": the panel lies over "_s + name);
                    }
                }
            }};
}

std::vector<Step> kitCheck()
{
    return {{"kit left for the check",
             [] { return shown<QAbstractButton>(u"closeButton"_s, inspector()) != nullptr; },
             [] { click(u"closeButton"_s, inspector()); }},
            {"inspector closed", [] { return inspector() == nullptr; }, [] {}},
            clickWhenShown("kit check's button", u"kitCheckButton"_s),
            pickPicture(u"kit.png"_s),
            {"kit check result",
             [] { return shown(u"kitCheckAnswer"_s) || shown(u"kitCheckError"_s); },
             [] {}},
            pause("kit check settled", 300),
            check("kit check checked", u"kit_check"_s, [] { return true; }),
            kitCheckPanelCoversNothing(u"kit_check"_s),
            clickWhenShown("kit check closed", u"kitCheckClose"_s),
            {"kit check gone", [] { return shown(u"kitCheckPanel"_s) == nullptr; }, [] {}}};
}

// The kits that the kit check could not compare, from the link of a result on the page the
// kit check left; Esc leaves them.
std::vector<Step> kitsWithoutPhoto()
{
    return joined(
        {{clickWhenShown("kit check's button again", u"kitCheckButton"_s),
          pickPicture(u"kit.png"_s)},
         buttonScreen(
             u"kit_check_without_photo"_s, u"kitCheckSeeThem"_s, u"kitsWithoutPhotoPage"_s),
         {clickWhenShown("kit check closed again", u"kitCheckClose"_s),
          {"kit check gone again", [] { return shown(u"kitCheckPanel"_s) == nullptr; }, [] {}}}});
}

QWidget *canvasOpener()
{
    return shown(u"canvasSizesButton"_s);
}

// The canvas sizes of a picture and one size's close-up; Esc leaves each, and the focus goes
// back to the button that opened the dialog.
std::vector<Step> canvasCloseup()
{
    return {
        clickWhenShown("wishlist for the canvas sizes", u"sidebarItem:wishlist"_s),
        {"canvas sizes' button",
         [] { return shown<QAbstractButton>(u"canvasSizesButton"_s) != nullptr; },
         [] {
             canvasOpener()->setFocus(Qt::TabFocusReason);
             click(u"canvasSizesButton"_s);
         }},
        clickWhenShown("choose a picture for the sizes", u"chooseFileButton"_s),
        pickPicture(u"canvas.png"_s),
        // the crop's button does nothing until the picture is in: every pixel of it is blue
        {"picture in the crop",
         [] {
             QWidget *editor = shown(u"cropEditor"_s);
             if (!editor)
                 return false;
             const QImage seen = editor->grab().toImage();
             return seen.pixelColor(seen.rect().center()).blue() >= 120;
         },
         [] {}},
        clickWhenShown("picture cropped", u"cropConfirmButton"_s),
        {"canvas sizes shown",
         [] { return shownOfClass("dazz::CanvasViewGestures", shown(u"canvasSizesDialog"_s)); },
         [] {}},
        pause("canvas sizes settled", 500),
        check("canvas sizes checked", u"canvas_sizes_picture"_s, [] { return true; }),
        {"canvas pane",
         [] { return shownOfClass("dazz::CanvasViewGestures", shown(u"canvasSizesDialog"_s)); },
         [] {
             QWidget *pane =
                 shownOfClass("dazz::CanvasViewGestures", shown(u"canvasSizesDialog"_s));
             QTest::mouseClick(pane, Qt::LeftButton, {}, pane->rect().center());
         }},
        {"close-up shown", [] { return shown(u"canvasCloseupPage"_s) != nullptr; }, [] {}},
        pause("close-up settled", 500),
        check("close-up checked", u"canvas_closeup"_s, [] { return true; }),
        inFront(),
        {"close-up left", [] { return true; }, [] { pressKey(Qt::Key_Escape); }},
        {"close-up closed by Esc",
         [] { return !shown(u"canvasCloseupPage"_s) && shown(u"canvasSizesDialog"_s); },
         [] { pressKey(Qt::Key_Escape); }},
        {"canvas sizes closed by Esc",
         [] { return shown(u"canvasSizesDialog"_s) == nullptr; },
         [] {}},
        pause("focus back", 100),
        {"focus back at the opener",
         [] { return true; },
         [] {
             if (QApplication::focusWidget() != canvasOpener()) {
                 findings().faults.append(
                     pass() + u" canvas sizes: the focus did not return to its button"_s);
             }
         }},
    };
}

// The screens a picture through the file dialog opens.
std::vector<Step> pictureScreens()
{
    return joined({{picturesWritten(),
                    clickWhenShown("projects for the pictures", u"sidebarItem:projects"_s)},
                   selectFirstKit(u"projects"_s),
                   photoTitleQuestion(),
                   legendScan(),
                   kitCheck(),
                   kitsWithoutPhoto(),
                   canvasCloseup()});
}

// Everything once, in the language and theme shown.
std::vector<Step> everyScreen(bool withKits)
{
    std::vector<Step> steps = tabPages(withKits ? QString() : u"_empty"_s);
    if (!withKits)
        return steps;
    return joined({steps,
                   {clickWhenShown("projects tab", u"sidebarItem:projects"_s)},
                   editorScreen(u"projects"_s, u"newProject"_s),
                   selectFirstKit(u"projects"_s),
                   inspectorTabs(u"projects"_s),
                   kitDialogs(),
                   {clickWhenShown("wishlist tab", u"sidebarItem:wishlist"_s)},
                   editorScreen(u"wishlist"_s, u"addToWishlist"_s),
                   buttonScreen(u"canvas_sizes"_s, u"canvasSizesButton"_s, u"canvasSizesDialog"_s),
                   selectFirstKit(u"wishlist"_s),
                   inspectorTabs(u"wishlist"_s),
                   settingsDialogs(),
                   pictureScreens()});
}

// Picks the language (by its own name) in the settings' language menu.
std::vector<Step> language(const QString &label)
{
    return {clickWhenShown("settings for the language", u"sidebarItem:settings"_s),
            clickWhenShown("language menu", u"languageControl"_s),
            {"language menu shown",
             [] { return shown<QMenu>(u"controlMenu"_s) != nullptr; },
             [label] {
                 QMenu *menu = shown<QMenu>(u"controlMenu"_s);
                 for (QAction *action : menu->actions()) {
                     if (action->text() == label)
                         action->trigger();
                 }
                 menu->close();
             }},
            pause("language switched", 300)};
}

std::vector<Step> theme(const QString &segment)
{
    return {clickWhenShown("settings for the theme", u"sidebarItem:settings"_s),
            {"theme control shown",
             [] { return shown(u"themeControl"_s) != nullptr; },
             [segment] { click(segment, shown(u"themeControl"_s)); }},
            pause("theme switched", 300)};
}

std::vector<Step> smallestWindow(HWND window)
{
    return {{"shell shown",
             [] { return shell() != nullptr; },
             [window] {
                 SetForegroundWindow(window);
                 shell()->window()->resize(kSmallest);
             }},
            {"window at its smallest", [] { return shell()->size() == kSmallest; }, [] {}}};
}

// Every screen in each of `languages` (by code), empty first and then with kits.
std::vector<Step> inLanguages(HWND window, const QStringList &languages)
{
    // each names itself in the language menu
    const QHash<QString, QString> names{{u"en"_s, u"English"_s},
                                        {u"de"_s, u"Deutsch"_s},
                                        {u"fr"_s, u"Français"_s},
                                        {u"nl"_s, u"Nederlands"_s},
                                        {u"es"_s, u"Español"_s},
                                        {u"uk"_s, u"Українська"_s}};
    const auto inLanguage = [&names](const QString &code, bool withKits) {
        return joined({language(names.value(code, code)),
                       {passStep(u"light_"_s + code)},
                       everyScreen(withKits)});
    };
    std::vector<Step> steps = joined(
        {signUpSteps(u"layout.walk@example.com"_s, u"Secret-12345"_s), smallestWindow(window)});
    for (const QString &code : languages)
        steps = joined({steps, inLanguage(code, false)});
    steps = joined({steps,
                    addKit(u"projects"_s, u"newProject"_s, u"Harbour Lights at Night"_s),
                    addKit(u"wishlist"_s, u"addToWishlist"_s, u"Lavender Fields"_s)});
    for (const QString &code : languages)
        steps = joined({steps, inLanguage(code, true)});
    return joined({steps, {walkDone(window)}});
}

// The yearly recap: the statistics page's day is in December (DAZZ_STATS_TODAY), so a kit
// finished today with a cover and an hour of work makes one.

QWidget *recapCard()
{
    return shown(u"desktopRecapCard"_s);
}

// The first kit finished today, with a cover and an hour of logged time.
std::vector<Step> finishedKitForTheRecap()
{
    return joined(
        {{clickWhenShown("projects for the recap's kit", u"sidebarItem:projects"_s)},
         selectFirstKit(u"projects"_s),
         {{"kit's editor",
           [] { return shown<QAbstractButton>(u"editButton"_s, inspector()) != nullptr; },
           [] { click(u"editButton"_s, inspector()); }},
          {"kit finished",
           [] { return editor() && shown(u"statusDropdown"_s, editor()); },
           [] {
               auto *status = shown(u"statusDropdown"_s, editor())->findChild<QComboBox *>();
               // the statuses in their order: wish, not received, received, started, on
               // hold, completed (kept), …
               status->setCurrentIndex(5);
               Q_EMIT status->activated(5);
               QImage cover(300, 400, QImage::Format_RGB32);
               cover.fill(QColor(0x9f, 0x2f, 0x6f));
               QApplication::clipboard()->setImage(cover);
               // outside the text fields Ctrl+V pastes the picture as the cover
               editor()->setFocus();
               QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
           }},
          {"cover pasted",
           [] { return editor() && shown(u"changeButton"_s, shown(u"imageSlot"_s, editor())); },
           [] {
               QWidget *field = shownOfClass("dazz::DateField", shown(u"dateFinished"_s, editor()));
               field->setFocus(Qt::TabFocusReason);
               QTest::keyClick(field, Qt::Key_Space);
           }},
          {"finish day picked",
           [] { return shown<QCalendarWidget>(u"dayPicker"_s) != nullptr; },
           [] {
               // the picker opens on today; a click on its day is the calendar's own signal
               auto *days = shown<QCalendarWidget>(u"dayPicker"_s);
               Q_EMIT days->clicked(days->selectedDate());
           }},
          {"finished kit saved",
           [] { return !shown(u"dayPicker"_s) && editor(); },
           [] { click(u"saveButton"_s, editor()); }},
          {"editor closed", [] { return editor() == nullptr; }, [] {}},
          pause("leftovers offer", 500),
          {"no leftovers recorded",
           [] { return true; },
           [] {
               if (shown<QAbstractButton>(u"questionNo"_s))
                   click(u"questionNo"_s);
           }},
          {"inspector back", [] { return inspector() != nullptr; }, [] {}}},
         inspectorTabWith(3, u"addPastTime"_s),
         {clickWhenShown("an hour's work", u"addPastTime"_s),
          {"hour added",
           [] {
               auto *add = shown<QAbstractButton>(u"hoursConfirm"_s);
               return add && add->isEnabled();
           },
           [] { click(u"hoursConfirm"_s); }},
          {"hours dialog closed", [] { return shown(u"hoursDialog"_s) == nullptr; }, [] {}}}});
}

void noteFault(const QString &screen, const QString &fault)
{
    const QString line = pass() + u' ' + screen + u": "_s + fault;
    if (!findings().faults.contains(line))
        findings().faults.append(line);
}

bool recapPictureReady()
{
    QWidget *picture = shown(u"recapPicture"_s);
    return picture && !shownOfClass("dazz::DesktopButtonSpinner", picture);
}

// The recap card and its preview in the theme and language shown: Enter on the card opens
// the preview, Space flips its switches, Esc closes it and the card has the focus again.
std::vector<Step> recapScreens()
{
    return {
        clickWhenShown("statistics for the recap", u"sidebarItem:stats"_s),
        {"recap card shown", [] { return recapCard() != nullptr; }, [] {}},
        pause("recap card settled", 300),
        check("recap card checked", u"stats_recap"_s, [] { return true; }),
        inFront(),
        {"recap card from the keyboard",
         [] { return recapCard() != nullptr; },
         [] {
             QWidget *card = recapCard();
             if (!(card->focusPolicy() & Qt::TabFocus))
                 noteFault(u"stats_recap"_s, u"Tab does not reach the recap card"_s);
             card->setFocus(Qt::TabFocusReason);
             pressKey(Qt::Key_Return);
         }},
        {"recap preview shown",
         [] { return shown(u"recapPreview"_s) && recapPictureReady(); },
         [] {
             if (!shown(u"recapShowCovers"_s) || !shown(u"recapShowHours"_s))
                 noteFault(u"recap_preview"_s, u"the covers or hours switch is missing"_s);
         }},
        pause("recap preview settled", 300),
        check("recap preview checked", u"recap_preview"_s, [] { return true; }),
        inFront(),
        {"recap switches from the keyboard",
         [] { return shown<QAbstractButton>(u"recapShowCovers"_s) != nullptr; },
         [] {
             for (const QString &name : {u"recapShowCovers"_s, u"recapShowHours"_s}) {
                 auto *row = shown<QAbstractButton>(name);
                 if (!row)
                     continue;
                 const bool before = row->isChecked();
                 row->setFocus(Qt::TabFocusReason);
                 pressKey(Qt::Key_Space);
                 if (row->isChecked() == before)
                     noteFault(u"recap_preview"_s, name + u" does not take Space"_s);
             }
         }},
        pause("recap switched", 300),
        check("recap switched checked", u"recap_preview_switched"_s, [] { return true; }),
        {"recap switches back",
         [] { return true; },
         [] {
             for (const QString &name : {u"recapShowCovers"_s, u"recapShowHours"_s}) {
                 if (auto *row = shown<QAbstractButton>(name); row && !row->isChecked())
                     row->click();
             }
         }},
        inFront(),
        {"recap preview left", [] { return true; }, [] { pressKey(Qt::Key_Escape); }},
        {"recap preview closed by Esc", [] { return shown(u"recapPreview"_s) == nullptr; }, [] {}},
        pause("focus back", 100),
        {"focus back at the card",
         [] { return true; },
         [] {
             if (QApplication::focusWidget() != recapCard())
                 noteFault(u"recap_preview"_s, u"the focus did not return to the recap card"_s);
         }},
    };
}

// The recap in dark and light German, then light English: the walk's last language.
std::vector<Step> recapInEveryLook()
{
    return joined({finishedKitForTheRecap(),
                   recapScreens(),
                   theme(u"segment1"_s),
                   {passStep(u"light_de"_s)},
                   recapScreens(),
                   language(u"English"_s),
                   {passStep(u"light_en"_s)},
                   recapScreens()});
}

// The update prompts, each in a run of its own (DAZZ_WALK_UPDATE): "required" shows the
// forced-update dialog over the sign-in page, "recommended" the restart prompt over the
// projects page once the update is in. The update framework is scripted.

std::shared_ptr<FakeUpdateFramework> &updateFramework()
{
    static std::shared_ptr<FakeUpdateFramework> framework;
    return framework;
}

dazz::updates::CheckResult updateOffered()
{
    return {dazz::updates::CheckOutcome::UpdateAvailable,
            dazz::updates::UpdateInfo{"2.0.0+200", "http://127.0.0.1:9/update.zip", 1, "00"}};
}

QWidget *forceDialog()
{
    return shown(u"desktopForceUpdateDialog"_s);
}

// The route (with its barrier) that holds the overlay content `content`.
QWidget *routeOf(QWidget *content)
{
    QWidget *route = content;
    while (route && !route->objectName().startsWith(u"overlayRoute:"_s))
        route = route->parentWidget();
    return route;
}

// check() before the shell exists: the screen's faults, and the window as its screenshot.
Step checkWithoutShell(const char *what, const QString &screen)
{
    return {what,
            [] { return true; },
            [screen] {
                const qsizetype before = findings().faults.size();
                checkScreen(screen, pass());
                QWidget *main = forceDialog() ? forceDialog()->window() : nullptr;
                if (main && !shell() && (everyScreenshot() || findings().faults.size() > before)) {
                    QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
                    main->grab().save(QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u"/walk_"_s + screen
                                      + u'_' + pass() + u".png"_s);
                }
            }};
}

// The focus in the dialog `dialog` (or its route), else a fault.
void expectFocusIn(QWidget *dialog, const QString &screen)
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *route = routeOf(dialog);
    if (!focus || !route || (focus != route && !route->isAncestorOf(focus)))
        noteFault(screen,
                  u"the focus is outside the dialog, on "_s
                      + (focus ? focus->objectName() : u"nothing"_s));
}

// Keys and clicks that must leave the forced-update dialog open and reach nothing behind it.
std::vector<Step> forcedDialogHolds(const QString &screen)
{
    return {inFront(),
            {"nothing closes the dialog",
             [] { return forceDialog() != nullptr; },
             [screen] {
                 expectFocusIn(forceDialog(), screen);
                 pressKey(Qt::Key_Escape);
                 for (int i = 0; i < 4; ++i)
                     pressKey(Qt::Key_Tab);
                 expectFocusIn(forceDialog(), screen);
                 pressKey(Qt::Key_A);
                 // a click on the barrier beside the dialog
                 QWidget *route = routeOf(forceDialog());
                 QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
                 auto *email = shown<QLineEdit>(u"emailEdit"_s);
                 if (email && !email->text().isEmpty())
                     noteFault(screen, u"a key reached the sign-in page behind the dialog"_s);
             }},
            pause("dialog held", 200),
            {"dialog still open",
             [] { return true; },
             [screen] {
                 if (!forceDialog())
                     noteFault(screen, u"Esc or a click outside closed the dialog"_s);
             }}};
}

// The button `name` has the focus, so that Enter is it.
void expectFocusOn(const QString &name, const QString &screen)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->objectName() != name)
        noteFault(screen,
                  u"Enter is not "_s + name + u": the focus is on "_s
                      + (focus ? focus->objectName() : u"nothing"_s));
}

std::vector<Step> signInPageInTheSmallestWindow(HWND window)
{
    return {{"sign-in page shown",
             [] { return shown<QLineEdit>(u"emailEdit"_s) != nullptr; },
             [window] {
                 SetForegroundWindow(window);
                 shown(u"emailEdit"_s)->window()->resize(kSmallest);
             }},
            {"window at its smallest",
             [] { return shown(u"emailEdit"_s)->window()->size() == kSmallest; },
             [] {}}};
}

// The forced-update dialog through a failed check, Retry by Enter, the download and Restart
// now by Enter, which closes the program.
std::vector<Step> forcedUpdate(HWND window)
{
    return joined(
        {signInPageInTheSmallestWindow(window),
         {{"failed check shown",
           [] { return forceDialog() && shown<QAbstractButton>(u"retryButton"_s, forceDialog()); },
           [] {}},
          pause("failed check settled", 300),
          checkWithoutShell("failed check checked", u"forced_update_failed"_s)},
         forcedDialogHolds(u"forced_update_failed"_s),
         {inFront(),
          {"retried by Enter",
           [] { return shown<QAbstractButton>(u"retryButton"_s, forceDialog()) != nullptr; },
           [] {
               expectFocusOn(u"retryButton"_s, u"forced_update_failed"_s);
               // Enter elsewhere would open the website: never from a test
               if (QApplication::focusWidget() != shown(u"retryButton"_s, forceDialog()))
                   return;
               updateFramework()->setNextCheck(updateOffered());
               updateFramework()->holdDownloads();
               pressKey(Qt::Key_Return);
           }},
          {"download shown",
           [] { return shown(u"forceUpdateProgressBar"_s, forceDialog()) != nullptr; },
           [] {}},
          pause("download settled", 300),
          checkWithoutShell("download checked", u"forced_update_downloading"_s)},
         forcedDialogHolds(u"forced_update_downloading"_s),
         {{"download finished", [] { return true; }, [] { updateFramework()->releaseDownloads(); }},
          {"update ready",
           [] { return shown<QAbstractButton>(u"restartNowButton"_s, forceDialog()) != nullptr; },
           [] {}},
          pause("update ready settled", 300),
          checkWithoutShell("update ready checked", u"forced_update_ready"_s)},
         forcedDialogHolds(u"forced_update_ready"_s),
         {inFront(),
          {"restarted by Enter",
           [] { return true; },
           [] {
               expectFocusOn(u"restartNowButton"_s, u"forced_update_ready"_s);
               // the host closes the window once the update is handed over; should it not,
               // the run ends all the same and fails on the missing handover
               pressKey(Qt::Key_Return);
               QTimer::singleShot(60000, [] { PostMessageW(mainWindow(), WM_CLOSE, 0, 0); });
           }}}});
}

QWidget *restartPrompt()
{
    return shown(u"desktopRestartPrompt"_s);
}

QWidget *projectsSearch()
{
    return shown(u"searchEdit"_s, shown(u"page:projects"_s));
}

// The restart prompt over the projects page while its search field has the focus: Later has
// the focus, Esc closes it like Later and the field has the focus again; it does not come
// back for that version, and the sidebar's entry restarts.
std::vector<Step> restartPromptRun(HWND window)
{
    const bool darkGerman = qEnvironmentVariable("DAZZ_WALK_UPDATE_PASS") == u"dark_de"_s;
    std::vector<Step> before = joined(
        {signUpSteps(u"update.walk@example.com"_s, u"Secret-12345"_s), smallestWindow(window)});
    if (darkGerman) {
        before = joined(
            {before, language(u"Deutsch"_s), theme(u"segment2"_s), {passStep(u"dark_de"_s)}});
    }
    return joined(
        {before,
         {clickWhenShown("projects for the prompt", u"sidebarItem:projects"_s),
          {"search field focused",
           [] { return projectsSearch() != nullptr; },
           [] {
               projectsSearch()->setFocus(Qt::TabFocusReason);
               updateFramework()->releaseDownloads();
           }},
          {"restart prompt shown", [] { return restartPrompt() != nullptr; }, [] {}},
          pause("restart prompt settled", 300),
          check("restart prompt checked", u"restart_prompt"_s, [] { return true; }),
          inFront(),
          {"restart prompt's keys",
           [] { return true; },
           [] {
               // it comes unasked: an Enter meant for the page must not restart the program
               expectFocusOn(u"laterButton"_s, u"restart_prompt"_s);
               expectFocusIn(restartPrompt(), u"restart_prompt"_s);
               pressKey(Qt::Key_Tab);
               expectFocusOn(u"restartNowButton"_s, u"restart_prompt"_s);
               pressKey(Qt::Key_Tab);
               expectFocusIn(restartPrompt(), u"restart_prompt"_s);
               pressKey(Qt::Key_Escape);
           }},
          {"restart prompt closed by Esc", [] { return restartPrompt() == nullptr; }, [] {}},
          pause("focus back", 100),
          {"focus back in the search field",
           [] { return true; },
           [] {
               if (QApplication::focusWidget() != projectsSearch())
                   noteFault(u"restart_prompt"_s,
                             u"the focus did not return to the search field"_s);
           }},
          {"sidebar's restart entry",
           [] { return shown<QAbstractButton>(u"restartToUpdateItem"_s) != nullptr; },
           [] {}},
          pause("sidebar settled", 1000),
          check("sidebar checked", u"restart_to_update"_s, [] { return true; }),
          {"restart entry's label whole",
           [] { return true; },
           [] {
               // the entry paints its own label: cut, it would want more room than it has
               QWidget *entry = shown(u"restartToUpdateItem"_s);
               const bool cut = entry->hasHeightForWidth()
                                    ? entry->height() < entry->heightForWidth(entry->width())
                                    : entry->sizeHint().width() > entry->width();
               if (cut)
                   noteFault(u"restart_to_update"_s, u"the restart entry's label is cut"_s);
           }},
          {"restart prompt not again",
           [] { return true; },
           [] {
               if (restartPrompt())
                   noteFault(u"restart_to_update"_s, u"the prompt came back for its version"_s);
           }},
          inFront(),
          {"restarted from the sidebar",
           [] { return true; },
           [] {
               // sidebar entries never take the focus: a click, as for the tabs
               click(u"restartToUpdateItem"_s);
               // as with the forced-update dialog's Restart now
               QTimer::singleShot(60000, [] { PostMessageW(mainWindow(), WM_CLOSE, 0, 0); });
           }}}});
}

// What the scripted framework was handed: one install with a restart, shown.
bool restartedOnce()
{
    const auto handovers = updateFramework()->handovers();
    if (handovers.size() == 1 && handovers.front().restart && !handovers.front().silent)
        return true;
    findings().faults.append(
        pass()
        + u": the update was handed over %1 times, not once with a restart"_s.arg(
            handovers.size()));
    return false;
}

// The run's update policy and framework: `urgency` for every version, an update offered.
void scriptUpdates(dazz::runner::RunnerOptions &options,
                   const QString &home,
                   const QString &urgency)
{
    updateFramework() = std::make_shared<FakeUpdateFramework>();
    if (urgency == u"required"_s) {
        // the first check fails: the dialog offers Retry
        updateFramework()->setNextCheck({dazz::updates::CheckOutcome::Error, std::nullopt});
    } else {
        updateFramework()->setNextCheck(updateOffered());
        updateFramework()->holdDownloads();
    }
    options.updateManagers = updateFramework()->factory();
    const QString folder = home + u"/backend/desktop-updates/windows"_s;
    QDir().mkpath(folder);
    QFile policy(folder + u"/policy.json"_s);
    policy.open(QIODevice::WriteOnly);
    policy.write(QByteArray(R"({"default": ")") + urgency.toUtf8() + "\"}");
}

std::vector<Step> walk(HWND window, const QString &)
{
    mainWindow() = window;
    const QString update = qEnvironmentVariable("DAZZ_WALK_UPDATE");
    if (!update.isEmpty()) {
        // the program follows the system's language; English and German are looked at, the
        // other languages' screenshots are written only of screens with a fault
        const QString code = qEnvironmentVariable("LANGUAGE").left(2);
        if (!code.isEmpty())
            pass() = u"light_"_s + code;
        everyScreenshot() = code.isEmpty() || code == u"en"_s || code == u"de"_s
                            || qEnvironmentVariableIsSet("DAZZ_WALK_SCREENSHOTS");
        return update == u"required"_s ? forcedUpdate(window) : restartPromptRun(window);
    }
    const QStringList languages =
        qEnvironmentVariable("DAZZ_WALK_LANGUAGES").split(u',', Qt::SkipEmptyParts);
    if (!languages.isEmpty()) {
        everyScreenshot() = qEnvironmentVariableIsSet("DAZZ_WALK_SCREENSHOTS");
        return inLanguages(window, languages);
    }
    return joined({signUpSteps(u"layout.walk@example.com"_s, u"Secret-12345"_s),
                   smallestWindow(window),
                   everyScreen(false),
                   addKit(u"projects"_s, u"newProject"_s, u"Harbour Lights at Night"_s),
                   addKit(u"wishlist"_s, u"addToWishlist"_s, u"Lavender Fields"_s),
                   everyScreen(true),
                   language(u"Deutsch"_s),
                   {passStep(u"light_de"_s)},
                   everyScreen(true),
                   theme(u"segment2"_s),
                   {passStep(u"dark_de"_s)},
                   everyScreen(true),
                   recapInEveryLook(),
                   {walkDone(window)}});
}

} // namespace

int main(int argc, char **argv)
{
    // the statistics page's day in December of this year: the recap's season
    qputenv("DAZZ_STATS_TODAY",
            QDate(QDate::currentDate().year(), 12, 31).toString(Qt::ISODate).toUtf8());
    const QString update = qEnvironmentVariable("DAZZ_WALK_UPDATE");
    AdjustRun adjust;
    if (!update.isEmpty()) {
        adjust = [update](dazz::runner::RunnerOptions &options, const QString &home) {
            scriptUpdates(options, home, update);
        };
    }
    const int status = runProgramThrough(argc, argv, "layout walk", walk, adjust);
    const bool handedOver = update.isEmpty() || restartedOnce();
    for (const QString &fault : std::as_const(findings().faults))
        std::fprintf(stderr, "layout walk: fault: %s\n", qPrintable(fault));
    std::fprintf(stderr,
                 "layout walk: %d screens, %d faults\n",
                 findings().screens,
                 int(findings().faults.size()));
    return status != 0 || !handedOver || !findings().faults.isEmpty() ? 1 : 0;
}
