// The host program as dazz_loom runs it, against the stand-in backend, walked with the keyboard
// alone through a kit's photos and its leftovers: the photos tab of the inspector, a progress
// photo picked in the file dialog with its title question (left with Esc and with Cancel, then
// answered with Enter), the gallery and its photo menu, the cover's crop and replacement in the
// editor; then the kit's colours read from a legend, the kit finished, the finish prompt, the
// leftovers page, the spares review banner and page. The focus is checked after each overlay
// opens and closes, and each overlay's Tab order against its reading order; every fault of the
// walk is listed at its end.

#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "keyboard_steps.h"

using namespace Qt::StringLiterals;
using namespace dazz::test;

namespace {

// The photos pane's tiles, as the pane lists them: "add", then the photos' ids (a stored
// photo's is its address).
QStringList photoTileIds()
{
    QWidget *pane = shown(u"photosPane"_s);
    const auto *model = pane ? pane->findChild<QAbstractItemModel *>() : nullptr;
    QStringList ids;
    for (int row = 0; model && row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data(Qt::UserRole).toString());
    return ids;
}

int storedPhotoCount()
{
    int count = 0;
    for (const QString &id : photoTileIds()) {
        if (id.startsWith(u"http"_s))
            ++count;
    }
    return count;
}

// The tiles hold the add tile and `photos` stored photos, nothing waiting.
Step photoTilesAre(const QString &what, int photos)
{
    return {"photo tiles checked",
            [] { return true; },
            [what, photos] {
                const QStringList ids = photoTileIds();
                if (ids.size() != photos + 1 || storedPhotoCount() != photos) {
                    faults().append(what + u": the tiles are "_s + ids.join(u", "_s) + u", not "_s
                                    + QString::number(photos) + u" stored photos"_s);
                }
            }};
}

// The picture of the legend scan with three colours of the lists, each one read as it is.
Step legendOfThree()
{
    return {"legend of three written",
            [] { return true; },
            [] {
                renderLegend(sampleLegend().mid(0, 3))
                    .save(QDir(picturesHome()).filePath(u"legend_three.png"_s));
            }};
}

// The new kit with a pasted cover, saved with Ctrl+S.
std::vector<Step> newKit(const QString &name)
{
    return joined({openTab(u"projects"_s),
                   key(Qt::Key_N, Qt::ControlModifier),
                   {waitShown(u"desktopProjectEditor"_s),
                    {"kit named",
                     [] {
                         if (!QApplication::activeWindow())
                             SetForegroundWindow(mainWindow());
                         return isOrIsIn(QApplication::focusWidget(), u"projectNameEdit"_s);
                     },
                     [name] { QTest::keyClicks(QApplication::focusWidget(), name); }}},
                   pastedCover(),
                   key(Qt::Key_S, Qt::ControlModifier),
                   {waitGone(u"desktopProjectEditor"_s), waitShown(u"projectInspector"_s)}});
}

// The title question after a picture was chosen from the add tile: its field has the focus
// and Tab goes field, Cancel, OK.
std::vector<Step> titleQuestion(const QString &what)
{
    return joined({{waitShown(u"imageTitleField"_s),
                    pause("title question settled", 200),
                    expectFocus(what + u": the title question opened"_s, u"imageTitleField"_s)},
                   tabOrder(what + u": the title question"_s,
                            {u"imageTitleField"_s, u"imageTitleCancel"_s, u"imageTitleOk"_s})});
}

// Space on the add tile, the picture chosen in the file dialog, the title question.
std::vector<Step> addPhotoFromTile(const QString &what)
{
    const auto fault = [what](const QString &text) { faults().append(what + u": "_s + text); };
    return joined({tabToAndPress(what, u"photoTiles"_s, Qt::Key_Space),
                   {pickPictureFile(u"kit.png"_s, fault)},
                   titleQuestion(what)});
}

// The title question gone without a title: the focus back on the tiles, no photo added.
std::vector<Step> titleQuestionLeft(const QString &what)
{
    return {waitGone(u"imageTitleField"_s),
            expectFocus(what, u"photoTiles"_s),
            pause("nothing uploading", 300),
            photoTilesAre(what, 0)};
}

// The photos tab: the add tile has the focus; a picture whose title question is left with Esc
// and one left with Cancel add nothing, one answered with Enter is added; the gallery opened
// on it with Enter, its photo menu left with Esc, the gallery left with Esc.
std::vector<Step> photosTab()
{
    return joined({
        keyOn(u"tab1"_s, Qt::Key_Space),
        {waitShown(u"photosPane"_s),
         pause("photos settled", 200),
         expectFocus(u"photos tab chosen"_s, u"photoTiles"_s),
         photoTilesAre(u"a new kit's photos"_s, 0)},
        addPhotoFromTile(u"photo left with Esc"_s),
        key(Qt::Key_Escape),
        titleQuestionLeft(u"title question left with Esc"_s),
        addPhotoFromTile(u"photo left with Cancel"_s),
        tabToAndPress(u"photo left with Cancel"_s, u"imageTitleCancel"_s, Qt::Key_Space),
        titleQuestionLeft(u"title question left with Cancel"_s),
        addPhotoFromTile(u"photo added"_s),
        // the date proposed, all of it replaced
        tabToAndPress(u"photo added"_s, u"imageTitleField"_s, Qt::Key_End),
        key(Qt::Key_A, Qt::ControlModifier),
        {typed(u"First evening"_s)},
        key(Qt::Key_Return),
        {waitGone(u"imageTitleField"_s),
         expectFocus(u"title question answered with Enter"_s, u"photoTiles"_s),
         // the outbox sends it to the stand-in
         {"photo stored", [] { return storedPhotoCount() == 1; }, [] {}},
         photoTilesAre(u"title question answered with Enter"_s, 1),
         expectFocus(u"photo stored"_s, u"photoTiles"_s)},
        // the tiles read add, then the photos: Right goes to the photo
        key(Qt::Key_Right),
        key(Qt::Key_Return),
        {waitShown(u"photoGallery"_s),
         pause("gallery settled", 200),
         expectFocus(u"gallery opened"_s, u"photoGallery"_s),
         {"gallery title",
          [] { return true; },
          [] {
              auto *title = shown<QLabel>(u"galleryTitle"_s);
              if (!title || title->text() != u"First evening"_s)
                  faults().append(u"gallery: it does not show the photo picked"_s);
          }}},
        tabOrder(u"gallery"_s, {u"photoGallery"_s, u"galleryBack"_s, u"galleryEdit"_s}),
        tabToAndPress(u"gallery"_s, u"galleryEdit"_s, Qt::Key_Space),
        {waitShown(u"galleryMenu_edit"_s),
         pause("photo menu settled", 200),
         expectFocus(u"photo menu opened"_s, u"galleryMenu_edit"_s)},
        // its entries go by one name, "galleryMenu"
        tabOrder(u"photo menu"_s, {u"galleryMenu"_s}),
        key(Qt::Key_Escape),
        {waitGone(u"galleryMenu_edit"_s),
         expectFocus(u"photo menu left with Esc"_s, u"galleryEdit"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"photoGallery"_s), expectFocus(u"gallery left with Esc"_s, u"photoTiles"_s)},
    });
}

// The cover in the kit's editor: its crop left with Esc, then used; the cover replaced by a
// picture from the file dialog; the editor saved with Ctrl+S.
std::vector<Step> coverCropAndReplacement()
{
    const auto fault = [](const QString &text) { faults().append(u"cover: "_s + text); };
    const QStringList cropOrder{
        u"cropReset"_s, u"cropEditor"_s, u"cropCancel"_s, u"cropConfirmButton"_s};
    return joined({
        tabToAndPress(u"inspector"_s, u"editButton"_s, Qt::Key_Space),
        {waitShown(u"desktopProjectEditor"_s), pause("editor settled", 300)},
        tabToAndPress(u"editor"_s, u"cropButton"_s, Qt::Key_Space),
        {waitShown(u"kitPhotoCropDialog"_s),
         waitShown(u"cropConfirmButton"_s),
         pause("crop settled", 300),
         expectFocus(u"crop opened"_s, u"kitPhotoCropDialog"_s)},
        tabOrder(u"crop"_s, cropOrder),
        key(Qt::Key_Escape),
        {waitGone(u"kitPhotoCropDialog"_s), expectFocus(u"crop left with Esc"_s, u"cropButton"_s)},
        key(Qt::Key_Space),
        {waitShown(u"cropConfirmButton"_s), pause("crop settled", 300)},
        // the frame moved with the keys: it keeps the focus for the next key
        tabToAndPress(u"crop"_s, u"cropEditor"_s, Qt::Key_Up),
        {expectFocus(u"crop frame moved with an arrow"_s, u"cropEditor"_s)},
        tabToAndPress(u"crop"_s, u"cropConfirmButton"_s, Qt::Key_Space),
        {waitGone(u"kitPhotoCropDialog"_s), expectFocus(u"crop used"_s, u"imageSlot"_s)},
        tabToAndPress(u"editor"_s, u"changeButton"_s, Qt::Key_Space),
        {pickPictureFile(u"canvas.png"_s, fault),
         pause("cover replaced", 300),
         expectFocus(u"cover replaced from the file dialog"_s, u"imageSlot"_s)},
        key(Qt::Key_S, Qt::ControlModifier),
        {waitGone(u"desktopProjectEditor"_s),
         expectFocus(u"the edited kit saved with Ctrl+S"_s, u"editButton"_s)},
    });
}

// The kit's colours read from the three-colour legend and added.
std::vector<Step> coloursFromLegend()
{
    const auto fault = [](const QString &text) { faults().append(u"legend scan: "_s + text); };
    return joined({
        keyOn(u"tab2"_s, Qt::Key_Space),
        tabToAndPress(u"kit colours"_s, u"addColorsButton"_s, Qt::Key_Space),
        tabToAndPress(u"ways to add colours"_s, u"addColorsScanWay"_s, Qt::Key_Space),
        {waitShown(u"legendScanDialog"_s)},
        tabToAndPress(u"legend photo step"_s, u"legendChooseFile"_s, Qt::Key_Space),
        {pickPictureFile(u"legend_three.png"_s, fault), waitShown(u"legendReadColors"_s)},
        tabToAndPress(u"legend crop"_s, u"legendReadColors"_s, Qt::Key_Space),
        {waitShown(u"legendCheck"_s), pause("review settled", 300)},
        tabToAndPress(u"legend review"_s, u"legendScanAdd"_s, Qt::Key_Space),
        {waitGone(u"legendScanDialog"_s),
         {"three colours added",
          [] {
              auto *count = shown<QLabel>(u"colorsCount"_s);
              return count && count->text().contains(u'3');
          },
          [] {}}},
    });
}

// The editor's status dropdown moved with the arrow keys to `status`.
std::vector<Step> statusWithArrows(const QString &status)
{
    return joined({tabToAndPress(u"editor"_s, u"dazz::StatusDropdown"_s, Qt::Key_Home),
                   {{"status chosen",
                     [] { return true; },
                     [status] {
                         auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget());
                         for (int i = 0; box && i < 12 && box->currentText() != status; ++i)
                             pressKey(Qt::Key_Down);
                         if (!box || box->currentText() != status)
                             faults().append(u"editor: the arrows do not choose "_s + status);
                     }}}});
}

// The kit finished in its editor: the finish prompt with its focus and Tab order, its "Add
// leftovers" with Enter; the leftovers page in reading order, every colour set to one bag and
// added to the spares; Esc leaves the page.
std::vector<Step> finishAndLeftovers()
{
    const QStringList leftoversOrder{u"closeButton"_s,
                                     u"setAll"_s,
                                     u"chip"_s,
                                     u"chipOther"_s,
                                     u"chip"_s,
                                     u"chipOther"_s,
                                     u"chip"_s,
                                     u"chipOther"_s,
                                     u"addToSpares"_s};
    return joined({
        tabToAndPress(u"inspector"_s, u"editButton"_s, Qt::Key_Space),
        {waitShown(u"desktopProjectEditor"_s), pause("editor settled", 300)},
        statusWithArrows(u"Completed - Kept"_s),
        key(Qt::Key_S, Qt::ControlModifier),
        {waitGone(u"desktopProjectEditor"_s),
         waitShown(u"finishLeftoversPrompt"_s),
         pause("prompt settled", 200),
         expectFocus(u"finish prompt opened"_s, u"addLeftovers"_s)},
        tabOrder(u"finish prompt"_s, {u"notNow"_s, u"addLeftovers"_s}),
        tabToAndPress(u"finish prompt"_s, u"addLeftovers"_s, Qt::Key_Return),
        {waitGone(u"finishLeftoversPrompt"_s),
         waitShown(u"projectLeftoversPage"_s),
         waitShown(u"chipOther"_s),
         pause("leftovers settled", 300),
         expectFocus(u"leftovers page opened"_s, u"projectLeftoversPage"_s)},
        tabOrder(u"leftovers page"_s, leftoversOrder),
        keyOn(u"setAll2"_s, Qt::Key_Space),
        {expectFocus(u"leftovers page: every colour set to one bag"_s, u"setAll2"_s)},
        tabOrder(u"leftovers page, amounts picked"_s, leftoversOrder),
        tabToAndPress(u"leftovers page"_s, u"addToSpares"_s, Qt::Key_Space),
        {waitShown(u"snackBarAction"_s),
         expectFocus(u"leftovers added to the spares"_s, u"projectLeftoversPage"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"projectLeftoversPage"_s),
         expectFocus(u"leftovers page left with Esc"_s, u"editButton"_s)},
    });
}

// The kit turned to round drills: its colours' spares are square ones only, so the colours
// show the banner; the review opened from it in reading order, left with Esc, opened again
// and its bags changed to round.
std::vector<Step> sparesReview()
{
    const QStringList reviewOrder{
        u"closeButton"_s, u"reviewRow:dmc"_s, u"changeSpares"_s, u"keepSpares"_s};
    return joined({
        tabToAndPress(u"inspector"_s, u"editButton"_s, Qt::Key_Space),
        {waitShown(u"desktopProjectEditor"_s), pause("editor settled", 300)},
        keyOn(u"choice0"_s, Qt::Key_Space),
        key(Qt::Key_S, Qt::ControlModifier),
        {waitGone(u"desktopProjectEditor"_s)},
        keyOn(u"tab2"_s, Qt::Key_Space),
        {waitShown(u"sparesReviewBanner"_s)},
        tabToAndPress(u"kit colours"_s, u"sparesReviewBanner"_s, Qt::Key_Return),
        {waitShown(u"sparesReviewPage"_s),
         pause("review settled", 300),
         expectFocus(u"spares review opened"_s, u"sparesReviewPage"_s)},
        tabOrder(u"spares review"_s, reviewOrder),
        tabToAndPress(u"spares review"_s, u"reviewRow:dmc"_s, Qt::Key_Space),
        {expectFocus(u"spares review: a colour unticked"_s, u"reviewRow:dmc"_s)},
        key(Qt::Key_Escape),
        {waitGone(u"sparesReviewPage"_s),
         expectFocus(u"spares review left with Esc"_s, u"sparesReviewBanner"_s)},
        key(Qt::Key_Return),
        {waitShown(u"sparesReviewPage"_s), pause("review settled", 300)},
        tabToAndPress(u"spares review"_s, u"changeSpares"_s, Qt::Key_Space),
        {waitGone(u"sparesReviewPage"_s),
         waitGone(u"sparesReviewBanner"_s),
         pause("review closed", 300),
         {"focus in the kit's colours",
          [] { return true; },
          [] {
              // the pane is named after the kit: "colors-" and its id
              const QWidget *w = QApplication::focusWidget();
              while (w && !w->objectName().startsWith(u"colors-"_s))
                  w = w->parentWidget();
              if (!w) {
                  faults().append(u"spares changed: the focus is on "_s
                                  + describe(QApplication::focusWidget())
                                  + u", not in the kit's colours"_s);
              }
          }}},
    });
}

std::vector<Step> walk(HWND window, const QString &)
{
    mainWindow() = window;
    return joined({signUpSteps(u"keys.photos@example.com"_s, u"Secret-12345"_s),
                   {waitShown(u"desktopShell"_s)},
                   {picturesWritten(), legendOfThree()},
                   newKit(u"Harbour Lights"_s),
                   photosTab(),
                   coverCropAndReplacement(),
                   coloursFromLegend(),
                   finishAndLeftovers(),
                   sparesReview(),
                   {walkDone(window)}});
}

} // namespace

int main(int argc, char **argv)
{
    return keyboardWalkVerdict("photos and leftovers walk",
                               runProgramThrough(argc, argv, "photos and leftovers walk", walk));
}
