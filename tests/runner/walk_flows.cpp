// The host program as dazz_loom runs it, with the application module from its data folder,
// against the stand-in backend, walked through a new user's everyday flows in the real
// window: sign up, add a kit with a pasted cover, edit it and discard the change, autofill a
// new kit from a shop link that does not resolve, start and discard the kit's timer, pick
// leftovers and close their page without adding them, export the collection and switch the
// theme while the export page shows its message, close the window. These are the flows whose
// questions and look-ups once broke the heap of the optimised build only.

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "window_driver.h"

using namespace Qt::StringLiterals;
using dazz::test::click;
using dazz::test::Driver;
using dazz::test::shown;
using dazz::test::typeInto;

namespace {

using Step = Driver::Step;

std::vector<Step> joined(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> steps;
    for (const std::vector<Step> &part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// The first shown widget whose name starts with `prefix`, under `parent`.
QWidget *shownStartingWith(const QString &prefix, const QWidget *parent)
{
    if (!parent)
        return nullptr;
    for (QWidget *widget : parent->findChildren<QWidget *>()) {
        if (widget->objectName().startsWith(prefix) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Two steps: once `ready` holds, the window comes to the front (no window manager hands the
// activation back when an overlay's window closes here), then the key goes to `page` as the
// user's keys do: to the focused widget in it, else to the page after a click into it.
std::vector<Step> keyStep(const char *what,
                          HWND window,
                          std::function<bool()> ready,
                          std::function<QWidget *()> page,
                          Qt::Key key,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {{what,
             std::move(ready),
             [window] {
                 if (!QApplication::activeWindow())
                     SetForegroundWindow(window);
             }},
            {"window in front",
             [] { return QApplication::activeWindow() != nullptr; },
             [page, key, modifiers] {
                 QWidget *target = QApplication::focusWidget();
                 if (!target || !page()->isAncestorOf(target)) {
                     target = page();
                     target->setFocus(Qt::MouseFocusReason);
                 }
                 QTest::keyClick(target, key, modifiers);
             }}};
}

QWidget *editor()
{
    return shown(u"desktopProjectEditor"_s);
}

QWidget *projectsPage()
{
    return shown(u"projectsPage"_s);
}

QWidget *inspector()
{
    return shown(u"projectInspector"_s);
}

// The "yes" answer of the question shown (its "Discard").
QAbstractButton *question()
{
    return shown<QAbstractButton>(u"questionYes"_s);
}

// The step that clicks the button `name` (under `parent`, when given) once it is shown.
Step clickWhenShown(const char *what, const QString &name, QWidget *(*parent)() = nullptr)
{
    return {what,
            [name, parent] {
                return shown<QAbstractButton>(name, parent ? parent() : nullptr) != nullptr;
            },
            [name, parent] { click(name, parent ? parent() : nullptr); }};
}

// The kits' card view and its first kit, when one is shown.
QAbstractItemView *kitCards()
{
    auto *view = shown<QAbstractItemView>(u"kitSections"_s, projectsPage());
    return view && view->viewport()->width() > 0 ? view : nullptr;
}

QModelIndex firstKit(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return {};
    for (int s = 0; s < model->rowCount(); ++s) {
        const QModelIndex section = model->index(s, 0);
        if (model->rowCount(section) > 0)
            return model->index(0, 0, section);
    }
    return {};
}

bool kitCardShown()
{
    QAbstractItemView *view = kitCards();
    return view && firstKit(view).isValid() && view->visualRect(firstKit(view)).isValid();
}

void clickKitCard()
{
    QAbstractItemView *view = kitCards();
    const QRect card = view->visualRect(firstKit(view));
    // the cover's part of the card: a timer chip may sit lower down
    QTest::mouseClick(view->viewport(),
                      Qt::LeftButton,
                      {},
                      QPoint(card.center().x(), card.top() + card.height() / 4));
}

// The step that opens the first kit's inspector from the projects page, unless it is open.
std::vector<Step> openKit(const char *what)
{
    return {{what,
             [] { return !editor() && !question() && (inspector() || kitCardShown()); },
             [] {
                 if (!inspector())
                     clickKitCard();
             }}};
}

std::vector<Step> signUp(HWND window)
{
    return joined({dazz::test::signUpSteps(u"walk.flows@example.com"_s, u"Secret-12345"_s),
                   {{"projects page reached",
                     [] { return shown<QAbstractButton>(u"newProject"_s, projectsPage()); },
                     // the user's keys go to the window in front
                     [window] { SetForegroundWindow(window); }},
                    {"window in front",
                     [] { return QApplication::activeWindow() != nullptr; },
                     [] { click(u"newProject"_s, projectsPage()); }}}});
}

std::vector<Step> addKitWithCover()
{
    return {
        {"editor for a new kit shown",
         [] { return editor() && shown(u"imageSlot"_s, editor()); },
         [] {
             QImage cover(300, 400, QImage::Format_RGB32);
             cover.fill(QColor(0x2f, 0x6f, 0x9f));
             QApplication::clipboard()->setImage(cover);
             // outside the text fields Ctrl+V pastes the picture as the cover
             editor()->setFocus();
             QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"pasted cover shown",
         [] { return editor() && shown(u"changeButton"_s, shown(u"imageSlot"_s, editor())); },
         [] {
             typeInto(u"projectNameEdit"_s, u"Harbour Lights"_s, editor());
             click(u"saveButton"_s, editor());
         }},
    };
}

std::vector<Step> editAndDiscard(HWND window)
{
    return joined({openKit("kit saved and its card shown"),
                   {
                       clickWhenShown("inspector shown", u"editButton"_s, inspector),
                       {"editor of the stored kit shown",
                        [] {
                            return editor() && shown(u"deleteButton"_s, editor())
                                   && shown<QLineEdit>(u"projectNameEdit"_s, editor());
                        },
                        [] {
                            auto *name = shown<QLineEdit>(u"projectNameEdit"_s, editor());
                            name->setFocus();
                            name->end(false);
                            QTest::keyClicks(name, u" at Night"_s);
                            QTest::keyClick(name, Qt::Key_Escape);
                        }},
                       {"discard question shown", question, [] { question()->click(); }},
                   },
                   // the keys right after the question: Esc leaves the kit, Ctrl+N starts a new one
                   keyStep(
                       "edit discarded",
                       window,
                       [] { return !editor() && !question(); },
                       projectsPage,
                       Qt::Key_Escape),
                   keyStep(
                       "kit left",
                       window,
                       [] { return !editor() && !inspector() && projectsPage(); },
                       projectsPage,
                       Qt::Key_N,
                       Qt::ControlModifier)});
}

// A name of more than 253 characters is no DNS name: the resolver refuses it without
// sending a query, so the address check's look-up fails on this machine alone.
QString unresolvableShopLink()
{
    QString host;
    for (int i = 0; i < 24; ++i)
        host += u"harbourkit."_s;
    return u"https://"_s + host + u"example/kit/42"_s;
}

std::vector<Step> autofillUnresolvable()
{
    // the address check runs for every read: several reads, several look-ups
    constexpr int kReads = 5;
    // the strip's idle part when a read started; it is made anew for every state
    auto asked = std::make_shared<QPointer<QWidget>>();
    // the backend took it for a link and planned the page; the page was not fetched
    const auto answered = [asked] {
        auto *notice = shown<QLabel>(u"kitAutofillNoticeTitle"_s, editor());
        return asked->isNull() && notice && notice->text() == u"Couldn't read this page"_s
               && shown<QLineEdit>(u"kitAutofillLinkBox"_s, editor());
    };
    const auto read = [asked] {
        *asked = shown(u"kitAutofillIdle"_s, editor());
        typeInto(u"kitAutofillLinkBox"_s, unresolvableShopLink(), editor());
        click(u"kitAutofillFillIn"_s, editor());
    };
    std::vector<Step> steps{{"autofill strip of the new kit shown",
                             [] {
                                 return editor() && !shown(u"deleteButton"_s, editor())
                                        && shown<QLineEdit>(u"kitAutofillLinkBox"_s, editor());
                             },
                             read}};
    for (int i = 1; i < kReads; ++i)
        steps.push_back({"autofill gave up on the link: again", answered, read});
    return joined({steps,
                   {
                       {"autofill gave up on the link",
                        answered,
                        [] {
                            editor()->setFocus();
                            QTest::keyClick(editor(), Qt::Key_Escape);
                        }},
                       {"new kit's editor left",
                        [] { return question() || !editor(); },
                        [] {
                            if (question())
                                question()->click();
                        }},
                   }});
}

std::vector<Step> startAndDiscardTimer()
{
    return joined({openKit("projects page back for the timer"),
                   {
                       clickWhenShown("timer button shown", u"timerButton"_s, inspector),
                       clickWhenShown("timer running", u"timerCardDiscard"_s),
                       {"timer's discard question shown", question, [] { question()->click(); }},
                   }});
}

QWidget *coloursPane()
{
    return shownStartingWith(u"colors-"_s, inspector());
}

// A point on the picker's first colour tile, when it is in view. The list lays its
// catalogues out one under the other, each a 34 px heading over its rows of tiles (78 px
// high, at most 104 px wide, the first at the left edge); a catalogue shown collapsed or
// without colours is its heading alone.
std::optional<QPoint> firstColourTile()
{
    QWidget *picker = shown(u"colorsPicker"_s);
    auto *list = shown<QAbstractScrollArea>(u"colorsPickerList"_s, picker);
    const auto *model = picker ? picker->findChild<QAbstractItemModel *>() : nullptr;
    if (!list || !model || list->viewport()->width() < 120)
        return std::nullopt;
    constexpr int kHeading = 34;
    constexpr int kTileWidth = 104;
    constexpr int kTileHeight = 78;
    int top = 0;
    for (int s = 0; s < model->rowCount(); ++s) {
        top += kHeading;
        const int count = model->rowCount(model->index(s, 0));
        if (count > 0) {
            const QPoint centre(kTileWidth / 4, top + kTileHeight / 2);
            if (centre.y() >= list->viewport()->height())
                return std::nullopt;
            return centre;
        }
    }
    return std::nullopt;
}

QWidget *leftoversPage()
{
    return shown(u"projectLeftoversPage"_s);
}

std::vector<Step> pickLeftoversAndClose()
{
    return {
        {"timer discarded",
         [] {
             return !question() && !shown(u"runningTimerCard"_s)
                    && shown<QAbstractButton>(u"tab2"_s, inspector());
         },
         [] { click(u"tab2"_s, inspector()); }},
        clickWhenShown("colours tab shown", u"addColorsButton"_s, coloursPane),
        // with the legend scan on, the button offers its ways in a menu
        clickWhenShown("ways to add colours shown", u"addColorsPickWay"_s),
        {"colours picker shown",
         [] { return firstColourTile().has_value(); },
         [] {
             auto *list = shown<QAbstractScrollArea>(u"colorsPickerList"_s);
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *firstColourTile());
         }},
        {"a colour picked",
         [] {
             auto *title = shown<QLabel>(u"pickerTitle"_s);
             return title && title->text().contains(u"(1 "_s);
         },
         [] { click(u"pickerApply"_s); }},
        {"colour added to the kit",
         [] {
             return !shown(u"colorsPicker"_s)
                    && shown<QToolButton>(u"colorsMoreButton"_s, coloursPane())
                    && shown(u"colorsCount"_s, coloursPane())
                    && !shown<QLabel>(u"noColorsText"_s, coloursPane());
         },
         [] {
             // the action itself: the menu's own event loop would run inside this step
             auto *menu = coloursPane()->findChild<QMenu *>(u"colorsMoreMenu"_s);
             for (QAction *action : menu->actions()) {
                 if (action->objectName() == u"addLeftoversAction"_s)
                     action->trigger();
             }
         }},
        {"leftovers page shown",
         [] {
             QWidget *row = shownStartingWith(u"leftoverRow:"_s, leftoversPage());
             return row && shown<QAbstractButton>(u"chip1"_s, row);
         },
         [] {
             QWidget *row = shownStartingWith(u"leftoverRow:"_s, leftoversPage());
             click(u"chip1"_s, row);
         }},
        clickWhenShown("leftovers picked", u"closeButton"_s, leftoversPage),
        {"leftovers' discard question shown", question, [] { question()->click(); }},
    };
}

// Qt's own file dialog: the platform has none of its own here.
QFileDialog *saveDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QWidget *exportPage()
{
    return shown(u"exportPage"_s);
}

QLabel *exportMessage()
{
    return shown<QLabel>(u"exportMessage"_s, exportPage());
}

// A step that switches the theme while the export message is shown and one that waits until
// the message has been restyled for it.
std::vector<Step> switchTheme(const char *what, const QString &segment)
{
    auto before = std::make_shared<QString>();
    return {
        {what,
         [] { return exportMessage() && exportMessage()->text().startsWith(u"Saved as "_s); },
         [before, segment] {
             *before = exportMessage()->styleSheet();
             click(segment, shown(u"themeControl"_s));
         }},
        {"export message restyled",
         [before] { return exportMessage() && exportMessage()->styleSheet() != *before; },
         [] {}},
    };
}

// The archives saved in `folder`.
QStringList archivesIn(const QString &folder)
{
    return QDir(folder).entryList({u"*.zip"_s}, QDir::Files);
}

std::vector<Step> exportAndSwitchTheme(HWND window, const QString &home)
{
    return joined({{{"leftovers page closed",
                     [] {
                         return !question() && !leftoversPage()
                                && shown<QAbstractButton>(u"accountFooter"_s,
                                                          shown(u"desktopShell"_s));
                     },
                     [] { click(u"accountFooter"_s, shown(u"desktopShell"_s)); }},
                    clickWhenShown("settings page shown", u"exportRow"_s),
                    clickWhenShown("export page ready", u"exportButton"_s, exportPage),
                    // the proposed name in the run's own folder, as its Save button takes it
                    {"save dialog shown",
                     [] { return saveDialog() != nullptr; },
                     [home] {
                         QFileDialog *dialog = saveDialog();
                         dialog->setDirectory(home);
                         static_cast<QDialog *>(dialog)->accept();
                     }}},
                   switchTheme("export saved: dark theme", u"segment2"_s),
                   switchTheme("light theme", u"segment1"_s),
                   {{"archive written",
                     [home] {
                         const QStringList archives = archivesIn(home);
                         return archives.size() == 1
                                && QFileInfo(QDir(home).filePath(archives.first())).size() > 0
                                && exportMessage()->text() == u"Saved as "_s + archives.first();
                     },
                     [window] { PostMessageW(window, WM_CLOSE, 0, 0); }}}});
}

std::vector<Step> everydayFlows(HWND window, const QString &home)
{
    return joined({signUp(window),
                   addKitWithCover(),
                   editAndDiscard(window),
                   autofillUnresolvable(),
                   startAndDiscardTimer(),
                   pickLeftoversAndClose(),
                   exportAndSwitchTheme(window, home)});
}

} // namespace

int main(int argc, char **argv)
{
    return dazz::test::runProgramThrough(argc, argv, "walk flows", everydayFlows);
}
