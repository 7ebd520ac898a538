// The host program as dazz_loom runs it, against the stand-in backend: the kit check walked
// with the keyboard alone once signed up. A kit with a cover and one without are made first;
// then the check from the projects page's camera button with the kit's cover picked in the
// file dialog, its side panel in reading order, the crop page left with Esc and accepted with
// Enter, the compare page left with Esc and answered with Enter, the same-kit chips, the kits
// without a photo, and Esc out of the panel; last the wishlist page's own check. The focus is
// checked after each page and overlay opens and closes. A focus that is not where the user's
// next key belongs is a fault; every fault of the walk is listed at its end.

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "../support/kit_pictures.h"
#include "keyboard_steps.h"

using namespace Qt::StringLiterals;
using namespace dazz::test;

namespace {

// The kit's cover, on the clipboard for the editor and in the pictures folder for the check.
const QString kCoverFile = u"kit_cover.png"_s;

QImage kitCoverPicture()
{
    return renderKitCover(11, QSize(600, 800));
}

void fault(const QString &text)
{
    faults().append(u"kit check: "_s + text);
}

QWidget *panel()
{
    return shown(u"kitCheckPanel"_s);
}

// A kit named `name` made with Ctrl+N and saved with Ctrl+S, its cover pasted with Ctrl+V
// into the editor's picture when `withCover`; Esc leaves it.
std::vector<Step> newKit(const QString &name, bool withCover)
{
    std::vector<Step> cover;
    if (withCover) {
        cover = joined({{{"cover on the clipboard",
                          [] { return true; },
                          [] { QApplication::clipboard()->setImage(kitCoverPicture()); }}},
                        key(Qt::Key_Backtab),
                        key(Qt::Key_V, Qt::ControlModifier),
                        {{"cover pasted",
                          [] { return shown(u"changeButton"_s, shown(u"imageSlot"_s, editor())); },
                          [] {}}}});
    }
    return joined({
        key(Qt::Key_N, Qt::ControlModifier),
        {waitShown(u"desktopProjectEditor"_s),
         expectFocus(u"projects: Ctrl+N"_s, u"projectNameEdit"_s),
         typed(name)},
        cover,
        key(Qt::Key_S, Qt::ControlModifier),
        {waitGone(u"desktopProjectEditor"_s), waitShown(u"projectInspector"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"projectInspector"_s),
         expectFocus(u"projects: the kit left with Esc"_s, u"page:projects"_s)},
    });
}

// The names of the controls inside `container` that a round of Tab presses from `start`, a
// control in it, visits in their order, `start` first, once each in a run of the same name; a
// fault when the round does not come back, or when it leaves the container and comes back
// into it (the container's controls are not one run of the window's order).
QStringList tabRoundWithin(const QString &what, QWidget *container, QWidget *start)
{
    start->setFocus(Qt::TabFocusReason);
    QStringList names{controlName(start)};
    int runs = 1;
    bool inside = true;
    for (int i = 0; i < 200; ++i) {
        pressKey(Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start) {
            if (!now)
                fault(what + u": Tab leaves the focus nowhere"_s);
            if (runs > 1)
                fault(what + u": Tab leaves its controls and comes back to them"_s);
            return names;
        }
        const bool in = container->isAncestorOf(now);
        if (in && !inside)
            ++runs;
        inside = in;
        if (in && names.last() != controlName(now))
            names.append(controlName(now));
    }
    fault(what + u": Tab does not come back round"_s);
    return names;
}

// Tab goes through the side panel in reading order: once round the window from its first
// control it visits, one after the other, each of `order` that is shown and enabled, and
// nothing else of the panel.
std::vector<Step> panelTabOrder(const QString &what, const QStringList &order)
{
    return {inFront(),
            {"panel's tab order",
             [] { return panel() != nullptr; },
             [what, order] {
                 QStringList expected;
                 for (const QString &name : order) {
                     if (shown(name, panel()))
                         expected.append(name);
                 }
                 const QStringList seen =
                     tabRoundWithin(what, panel(), shown(expected.first(), panel()));
                 if (seen != expected) {
                     fault(what + u": Tab goes "_s + seen.join(u" → "_s) + u", not "_s
                           + expected.join(u" → "_s));
                 }
             }}};
}

// The answer shown in the panel: its result or its failure.
Step answerShown()
{
    return {"kit check answered",
            [] { return shown(u"kitCheckAnswer"_s) || shown(u"kitCheckError"_s); },
            [] {}};
}

// The check of the kit's cover, picked in the file dialog by the toolbar's camera button. The
// stand-in finds the kit once its cover has reached the backend: until the panel shows the
// match, New image picks the cover again.
std::vector<Step> checkTheCover(const QString &tab)
{
    auto matched = std::make_shared<bool>(false);
    const auto isMatched = [] { return shown(u"kitCheckLeadCard"_s) != nullptr; };
    std::vector<Step> steps = joined({
        tabToAndPress(tab + u" toolbar"_s, u"kitCheckButton"_s, Qt::Key_Space),
        {pickPictureFile(kCoverFile, fault),
         waitShown(u"kitCheckPanel"_s),
         expectFocus(u"panel opened"_s, u"kitCheckPanel"_s),
         answerShown(),
         pause("answer settled", 300),
         expectFocus(u"panel answered"_s, u"kitCheckPanel"_s)},
    });
    for (int attempt = 0; attempt < 8; ++attempt) {
        steps.push_back({"match looked for",
                         [] { return true; },
                         [matched, isMatched] {
                             *matched = isMatched();
                             if (*matched)
                                 return;
                             // the New image of the summary or the failure, from the keyboard
                             QWidget *again = shown(u"kitCheckNewImage"_s, panel());
                             if (!again) {
                                 fault(u"no New image to pick the picture again"_s);
                                 *matched = true;
                                 return;
                             }
                             again->setFocus(Qt::TabFocusReason);
                             pressKey(Qt::Key_Space);
                         }});
        steps.push_back({"picked again",
                         [matched] { return *matched || fileDialog() != nullptr; },
                         [matched] {
                             if (!*matched)
                                 pickPictureFile(kCoverFile, fault).act();
                         }});
        steps.push_back({"answered again",
                         [matched] {
                             return *matched
                                    || ((shown(u"kitCheckAnswer"_s) || shown(u"kitCheckError"_s))
                                        && !shown(u"kitCheckProgress"_s));
                         },
                         [] {}});
        steps.push_back(pause("answer settled", 300));
    }
    steps.push_back({"match shown",
                     [] { return true; },
                     [isMatched] {
                         if (!isMatched())
                             fault(u"the kit's own cover is not found"_s);
                     }});
    return steps;
}

// The focused control shows whole in the scrolling list that holds it.
Step focusInView(const QString &what)
{
    return {"focus in view",
            [] { return true; },
            [what] {
                QWidget *focus = QApplication::focusWidget();
                for (QWidget *w = focus ? focus->parentWidget() : nullptr; w;
                     w = w->parentWidget()) {
                    auto *area = qobject_cast<QAbstractScrollArea *>(w);
                    if (!area)
                        continue;
                    const QRect seen(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
                    if (!area->viewport()->rect().contains(seen))
                        fault(what + u": the focused "_s + describe(focus)
                              + u" is scrolled out of view"_s);
                    return;
                }
            }};
}

// Whether the chip `name` of the shown result is the chosen answer.
Step chipChosen(const QString &what, const QString &name)
{
    return {"chip chosen",
            [] { return true; },
            [what, name] {
                auto *chip = shown<QAbstractButton>(name, panel());
                if (!chip || !chip->isChecked())
                    fault(what + u": "_s + name + u" is not chosen"_s);
            }};
}

// The page `page` opened with Space on the panel's `opener`: `field` has the focus, Tab goes
// round it in `order`, Esc leaves it with the focus back on the opener (`left` checks what is
// left), Space opens it again.
std::vector<Step> pageRound(const QString &opener,
                            const QString &page,
                            const QString &field,
                            const QStringList &order,
                            const std::vector<Step> &left = {})
{
    return joined(
        {tabToAndPress(u"panel"_s, opener, Qt::Key_Space),
         {waitShown(page), pause("page settled", 300), expectFocus(page + u" opened"_s, field)},
         tabOrder(page, order),
         key(Qt::Key_Escape),
         {waitGone(page), expectFocus(page + u" left with Esc"_s, opener)},
         left,
         key(Qt::Key_Space),
         {waitShown(page), expectFocus(page + u" opened again"_s, field)}});
}

// The crop page from the result: its focus and Tab order, Esc leaves it, Enter accepts the
// frame and the crop is checked again; the focus goes back to Crop each time.
std::vector<Step> cropPage()
{
    const QStringList order{
        u"cropReset"_s, u"cropEditor"_s, u"cropCancel"_s, u"cropConfirmButton"_s};
    auto timer = std::make_shared<QElapsedTimer>();
    // the result before the crop: the re-check's answer is built anew
    auto before = std::make_shared<QPointer<QWidget>>();
    return joined({
        {{"answer noted", [] { return true; }, [before] { *before = shown(u"kitCheckAnswer"_s); }}},
        pageRound(u"kitCheckCrop"_s, u"kitCheckCropPage"_s, u"cropConfirmButton"_s, order),
        tabToAndPress(u"crop page"_s, u"cropReset"_s, Qt::Key_Space),
        {expectFocus(u"crop page: the frame reset"_s, u"cropReset"_s)},
        // Enter accepts the frame wherever the focus is but on another button: until the
        // picture is in, it does nothing
        tabToAndPress(u"crop page"_s, u"cropConfirmButton"_s, Qt::Key_Return),
        {inFront(),
         {"crop accepted",
          [timer] {
              if (!shown(u"kitCheckCropPage"_s))
                  return true;
              if (!timer->isValid() || timer->elapsed() > 500) {
                  timer->start();
                  if (isOrIsIn(QApplication::focusWidget(), u"kitCheckCropPage"_s))
                      pressKey(Qt::Key_Return);
              }
              return false;
          },
          [] {}},
         {"crop checked",
          [before] {
              QWidget *now = shown(u"kitCheckAnswer"_s);
              return (now && now != before->data()) || shown(u"kitCheckError"_s);
          },
          [] {}},
         pause("re-check settled", 300),
         expectFocus(u"crop checked again"_s, u"kitCheckCrop"_s)},
    });
}

// The compare page from the lead card: its focus and Tab order, Esc leaves it without an
// answer, Enter on Same kit answers; the focus goes back to Compare each time.
std::vector<Step> comparePage()
{
    const QStringList order{u"compareClose"_s,
                            u"compareYours"_s,
                            u"compareCover"_s,
                            u"compareNotSame"_s,
                            u"compareSame"_s};
    return joined({
        pageRound(u"kitCheckCompare"_s,
                  u"kitCheckComparePage"_s,
                  u"compareYours"_s,
                  order,
                  {{"no answer",
                    [] { return true; },
                    [] {
                        for (const QString &chip : {u"kitCheckSame"_s, u"kitCheckNotSame"_s}) {
                            auto *shownChip = shown<QAbstractButton>(chip, panel());
                            if (shownChip && shownChip->isChecked())
                                fault(u"the compare page left with Esc answered "_s + chip);
                        }
                    }}}),
        tabToAndPress(u"compare page"_s, u"compareSame"_s, Qt::Key_Return),
        {waitGone(u"kitCheckComparePage"_s),
         expectFocus(u"compare page answered with Enter"_s, u"kitCheckCompare"_s),
         chipChosen(u"compare page answered with Enter"_s, u"kitCheckSame"_s),
         focusInView(u"compare page answered with Enter"_s)},
    });
}

std::vector<Step> walk(HWND window, const QString &)
{
    mainWindow() = window;
    const QStringList panelOrder{u"kitCheckClose"_s,
                                 u"kitCheckSeeThem"_s,
                                 u"kitCheckCrop"_s,
                                 u"kitCheckNewImage"_s,
                                 u"kitCheckCompare"_s,
                                 u"kitCheckOpen"_s,
                                 u"kitCheckSame"_s,
                                 u"kitCheckNotSame"_s,
                                 u"kitCheckNearestTile"_s,
                                 u"kitCheckAddKit"_s,
                                 u"kitCheckDone"_s};
    return joined(
        {signUpSteps(u"keys.kit.check@example.com"_s, u"Secret-12345"_s),
         {waitShown(u"desktopShell"_s)},
         {{"cover written",
           [] { return true; },
           [] {
               QDir().mkpath(picturesHome());
               kitCoverPicture().save(QDir(picturesHome()).filePath(kCoverFile));
           }}},
         openTab(u"projects"_s),
         newKit(u"Harbour Lights"_s, true),
         newKit(u"Lavender Fields"_s, false),
         checkTheCover(u"projects"_s),
         panelTabOrder(u"panel"_s, panelOrder),
         cropPage(),
         comparePage(),
         // a chip answers with Space and keeps the focus
         tabToAndPress(u"panel"_s, u"kitCheckNotSame"_s, Qt::Key_Space),
         {expectFocus(u"panel: Not the same chosen"_s, u"kitCheckNotSame"_s),
          chipChosen(u"panel: Space on Not the same"_s, u"kitCheckNotSame"_s),
          focusInView(u"panel: Not the same chosen"_s)},
         tabToAndPress(u"panel"_s, u"kitCheckSeeThem"_s, Qt::Key_Space),
         {waitShown(u"kitsWithoutPhotoPage"_s),
          pause("kits without a photo settled", 300),
          expectFocus(u"kits without a photo opened"_s, u"kitWithoutPhotoRow"_s)},
         key(Qt::Key_Escape),
         {waitGone(u"kitsWithoutPhotoPage"_s),
          expectFocus(u"kits without a photo left with Esc"_s, u"kitCheckSeeThem"_s)},
         panelTabOrder(u"panel, answered"_s, panelOrder),
         key(Qt::Key_Escape),
         {waitGone(u"kitCheckPanel"_s), expectFocus(u"panel left with Esc"_s, u"kitCheckButton"_s)},
         // the done button by Enter closes it too, the focus back on the camera button
         checkTheCover(u"projects"_s),
         tabToAndPress(u"panel"_s, u"kitCheckDone"_s, Qt::Key_Return),
         {waitGone(u"kitCheckPanel"_s),
          expectFocus(u"panel done with Enter"_s, u"kitCheckButton"_s)},
         // the wishlist's own check, left with Esc
         openTab(u"wishlist"_s),
         checkTheCover(u"wishlist"_s),
         key(Qt::Key_Escape),
         {waitGone(u"kitCheckPanel"_s),
          expectFocus(u"wishlist: panel left with Esc"_s, u"kitCheckButton"_s),
          expectFocus(u"wishlist: panel left with Esc"_s, u"page:wishlist"_s)},
         {walkDone(window)}});
}

} // namespace

int main(int argc, char **argv)
{
    return keyboardWalkVerdict("kit check walk",
                               runProgramThrough(argc, argv, "kit check walk", walk));
}
