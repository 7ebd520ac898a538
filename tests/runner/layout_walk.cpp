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
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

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
        QDir().mkpath(QStringLiteral(DAZZ_SCREENSHOT_DIR));
        main->grab().save(QStringLiteral(DAZZ_SCREENSHOT_DIR) + u"/walk_"_s + screen + u'_' + pass
                          + u".png"_s);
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

// The user's pictures folder of the run, where the file dialogs open: a short legend, a kit
// photo and a picture for the canvas sizes.
QString picturesHome()
{
    return QDir(qEnvironmentVariable("HOME")).filePath(u"Pictures"_s);
}

Step picturesWritten()
{
    return {"pictures written",
            [] { return true; },
            [] {
                if (QFileInfo::exists(QDir(picturesHome()).filePath(u"legend.png"_s)))
                    return;
                QDir().mkpath(picturesHome());
                // a code no catalogue holds, one digit off 3064: a row to check, with a choice
                QList<LegendLine> lines = sampleLegend().mid(0, 5);
                lines.append({u"Z"_s, u"3069"_s, u"120"_s});
                renderLegend(lines).save(QDir(picturesHome()).filePath(u"legend.png"_s));
                QImage kit(480, 360, QImage::Format_RGB32);
                kit.fill(QColor(0x8a, 0x4f, 0x9e));
                kit.save(QDir(picturesHome()).filePath(u"kit.png"_s));
                QImage canvas(600, 800, QImage::Format_RGB32);
                for (int y = 0; y < canvas.height(); ++y) {
                    for (int x = 0; x < canvas.width(); ++x)
                        canvas.setPixel(x, y, qRgb(x * 255 / 600, y * 255 / 800, 160));
                }
                canvas.save(QDir(picturesHome()).filePath(u"canvas.png"_s));
            }};
}

// Qt's own open dialog (the platform has none here).
QFileDialog *fileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Chooses the picture `name` in the file dialog, which must open in the user's pictures.
Step pickPicture(const QString &name)
{
    return {"file dialog shown",
            [] { return fileDialog() != nullptr; },
            [name] {
                QFileDialog *dialog = fileDialog();
                const QString folder = dialog->directory().absolutePath();
                if (folder != QDir(picturesHome()).absolutePath()) {
                    findings().faults.append(pass() + u" file dialog: opens in "_s + folder
                                             + u", not the pictures folder"_s);
                }
                // as typed: selectFile() leaves a focused name field as it is
                auto *field = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
                field->setText(QDir(picturesHome()).filePath(name));
                static_cast<QDialog *>(dialog)->accept();
            }};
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
            clickWhenShown("kit check closed", u"kitCheckClose"_s),
            {"kit check gone", [] { return shown(u"kitCheckPanel"_s) == nullptr; }, [] {}}};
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
    return joined(
        {steps,
         {{"walk done", [] { return true; }, [window] { PostMessageW(window, WM_CLOSE, 0, 0); }}}});
}

std::vector<Step> walk(HWND window, const QString &)
{
    mainWindow() = window;
    const QStringList languages =
        qEnvironmentVariable("DAZZ_WALK_LANGUAGES").split(u',', Qt::SkipEmptyParts);
    if (!languages.isEmpty()) {
        everyScreenshot() = qEnvironmentVariableIsSet("DAZZ_WALK_SCREENSHOTS");
        return inLanguages(window, languages);
    }
    return joined(
        {signUpSteps(u"layout.walk@example.com"_s, u"Secret-12345"_s),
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
         {{"walk done", [] { return true; }, [window] { PostMessageW(window, WM_CLOSE, 0, 0); }}}});
}

} // namespace

int main(int argc, char **argv)
{
    const int status = runProgramThrough(argc, argv, "layout walk", walk);
    for (const QString &fault : std::as_const(findings().faults))
        std::fprintf(stderr, "layout walk: fault: %s\n", qPrintable(fault));
    std::fprintf(stderr,
                 "layout walk: %d screens, %d faults\n",
                 findings().screens,
                 int(findings().faults.size()));
    return status != 0 || !findings().faults.isEmpty() ? 1 : 0;
}
