/*
 * Runs one kit editing session: it lays out the header, the field columns and, for a stored kit, a
 * footer over the controller holding the edited kit, and reports the outcome to the projects flow.
 * Saving, cancelling, deleting and opening a matched kit first check the state flags, then start a
 * coroutine. Coroutines that touch the editor after a wait hold a QPointer to it and test that
 * first, since the widget may be gone by then. m_saving and m_asking keep actions from
 * overlapping, and m_finished lets a single ending through. Pictures picked, dropped, pasted or
 * cropped meet in upload().
 */
#include "desktop/editor/desktop_project_editor.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "blocs/kit_autofill_controller.h"
#include "desktop/editor/editor_controls.h"
#include "desktop/editor/editor_header.h"
#include "desktop/editor/editor_slots.h"
#include "desktop/editor/project_editor_text_bindings.h"
#include "desktop/photos/kit_photo_crop.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_question.h"
#include "overlays/snack_bar.h"
#include "services/feature_flags.h"
#include "services/projects_flow.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/desktop_shortcut.h"
#include "widgets/reading_order.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kLeftColumnWidth = 328;
// Below this width (a small window) the picture column and the columns' margins narrow, so
// the two field columns keep room for their fields.
constexpr int kRoomyWidth = 1100;
constexpr int kNarrowLeftColumnWidth = 252;

// The line is one pixel thick across its direction and free to stretch along it.
QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    setSurface(line, u"divider"_s);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

// A column's scroll area asks for its whole column: a plain scroll area caps its wish at a few
// hundred pixels, and the editor's dialog took that for all the height it needs.
class EditorColumnScroll final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QWidget *column = widget();
        if (!column)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        // The larger of hint and minimum is taken per dimension: a hint of 300x500 with a minimum
        // of 320x400 gives 320x500. With no frame and a bar 16 wide the area then asks for
        // 336x500. Only the vertical bar is added, as the horizontal one is switched off.
        const QSize wanted = column->sizeHint().expandedTo(column->minimumSizeHint());
        const int bar = verticalScrollBar()->sizeHint().width();
        return {wanted.width() + frame + bar, wanted.height() + frame};
    }
};

// Wraps a column in its own scroll area, which takes ownership of it. The column follows the
// area's width, because without a horizontal bar anything wider would be out of reach.
QScrollArea *scrolling(QWidget *column, QWidget *parent)
{
    auto *area = new EditorColumnScroll(parent);
    area->setObjectName(column->objectName() + u"Scroll"_s);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(column);
    return area;
}

// Drops the upload's result so that it can be started like the other background jobs. The task is
// taken by value, so the coroutine frame owns it until the upload ends.
QCoro::Task<> uploadTask(QCoro::Task<std::optional<QString>> upload)
{
    co_await std::move(upload);
}

// Fills in only the functions the caller left empty, so a supplied one wins. After this the
// coroutines below can call all four without testing them.
EditorPictureInput withDefaults(EditorPictureInput input, LocaleService &locale)
{
    if (!input.pick)
        input.pick = selectImageFileFromGalleryWithResult;
    if (!input.pasted)
        input.pasted = pastedImageFiles;
    if (!input.clipboardText) {
        input.clipboardText = [] {
            const QClipboard *clipboard = QGuiApplication::clipboard();
            return clipboard ? clipboard->text() : QString();
        };
    }
    if (!input.crop) {
        // The function keeps a pointer to the locale service, which must therefore outlive the
        // editor.
        LocaleService *texts = &locale;
        input.crop = [texts](QWidget *from, QString url, std::optional<PictureDimensions> size) {
            return showDesktopKitPhotoCrop(from, std::move(url), std::move(size), *texts);
        };
    }
    return input;
}

} // namespace

// The bindings are built on *m_controller, so that member has to be declared, and thereby
// initialised, before m_bindings.
DesktopProjectEditor::DesktopProjectEditor(std::unique_ptr<ProjectEditorController> controller,
                                           std::unique_ptr<KitAutofillController> autofill,
                                           DesktopEditorServices services,
                                           QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_autofill(std::move(autofill))
    , m_services(std::move(services))
    , m_bindings(std::make_unique<ProjectEditorTextBindings>(*m_controller))
    , m_header(new EditorHeader(this))
{
    setObjectName(u"desktopProjectEditor"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_services.input = withDefaults(std::move(m_services.input), m_services.locale);
    // The name is copied once, at opening: the header goes on showing the stored name while the
    // user types another. It stays empty for a new kit.
    const std::optional<Project> &stored = m_controller->syncedProject().value();
    m_storedName = stored ? stored->projectName().value_or(QString()) : QString();

    const EditorContext context{*m_controller,
                                *m_bindings,
                                m_services.locale,
                                m_autofill.get(),
                                m_services.flags,
                                m_services.flow,
                                m_services.tags,
                                m_services.projects};
    ImageSlotActions actions;
    actions.pick = [this] { pickPicture(); };
    actions.drop = [this](const QStringList &pictures) { dropPictures(pictures); };
    m_columns = buildEditorColumns(
        context, actions, m_controller->showsProjectDetailsSection(), m_services.tagsAvailable);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(divider(Qt::Horizontal, this));
    if (QWidget *bar = desktopKitAutofillBar(context))
        column->addWidget(bar);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    QScrollArea *left = scrolling(m_columns.left, this);
    left->setFixedWidth(kLeftColumnWidth);
    m_leftArea = left;
    body->addWidget(left);
    body->addWidget(divider(Qt::Vertical, this));
    body->addWidget(scrolling(m_columns.middle, this), 1);
    // a new wish has no details column: the form takes its room rather than leave it empty
    if (m_controller->showsProjectDetailsSection()) {
        body->addWidget(divider(Qt::Vertical, this));
        body->addWidget(scrolling(m_columns.right, this), 1);
    } else {
        // The column has been built all the same. With the editor as its parent it stays owned and
        // alive, so the pointers in m_columns remain usable, for example in resizeEvent().
        m_columns.right->setParent(this);
        m_columns.right->hide();
    }
    column->addLayout(body, 1);
    // A new kit has nothing to delete, so m_footer stays null for it and renderTexts() has to test
    // it.
    if (m_controller->syncedProjectIsPresent()) {
        m_footer = new EditorFooter(this);
        column->addWidget(divider(Qt::Horizontal, this));
        column->addWidget(m_footer);
        connect(m_footer->deleteButton(), &QPushButton::clicked, this, [this] { requestDelete(); });
    }

    connect(m_header->saveButton(), &QPushButton::clicked, this, [this] { requestSave(); });
    connect(m_header->cancelButton(), &QPushButton::clicked, this, [this] { requestCancel(); });
    bindDesktopShortcut(this, Qt::Key_S, [this] { requestSave(); });
    // Esc works inside the text fields too, repeating like the save keys
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    escape->setAutoRepeat(true);
    connect(escape, &QShortcut::activated, this, [this] { requestCancel(); });
    auto *paste = new ImagePasteFilter(this, [this] { pastePicture(); });
    Q_UNUSED(paste);
    // a message under a field goes as soon as the field is put right, not at the next save
    for (ProjectTextField f : kProjectTextFields) {
        // Fields without a line edit are not followed here; their message stays until the next
        // save checks them again.
        if (QLineEdit *line = field(f)->lineEdit())
            connect(line, &QLineEdit::textChanged, this, [this, f](const QString &text) {
                clearFieldErrorIfRight(f, text);
            });
    }

    connect(&m_services.locale, &LocaleService::changed, this, [this] { renderTexts(); });
    if (m_services.flags)
        connect(m_services.flags, &FeatureFlags::changed, this, [this] { applyFlags(); });
    // The first state is applied by hand; the connection above covers later changes only.
    applyFlags();
    renderTexts();
    // the columns are built field by field, not in the order the user reads them
    chainTabInReadingOrder(this);
}

DesktopProjectEditor::~DesktopProjectEditor()
{
    // the autofill reports its outcome while the editor's controller still holds the kit
    if (m_autofill)
        m_autofill->dispose();
    // The bindings refer to the controller, so they are disposed of before it.
    m_bindings->dispose();
    m_controller->dispose();
}

// The enum's value is the index. m_fieldErrors uses the same index, so a field and its error
// belong together.
EditorTextField *DesktopProjectEditor::field(ProjectTextField field) const
{
    return m_columns.fields.at(std::size_t(field));
}

// Without a flags service, a flag counts as off.
bool DesktopProjectEditor::flagOn(QStringView flag) const
{
    return m_services.flags && m_services.flags->isOn(flag);
}

void DesktopProjectEditor::applyFlags()
{
    // the flags may come or change while the editor is open
    if (m_columns.tagsRow)
        m_columns.tagsRow->setVisible(flagOn(kTagsFlag));
    // The slot is set in both cases, so a flag that goes off while the editor is open takes the
    // crop function back.
    if (flagOn(kCanvasSizesFlag))
        m_columns.imageSlot->setCrop([this] { cropPicture(); });
    else
        m_columns.imageSlot->setCrop({});
}

// Runs at construction, on a language change and after a failed save. The messages are made from
// m_problem and m_fieldErrors, not stored as text, so they too change language.
void DesktopProjectEditor::renderTexts()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    const bool stored = m_controller->syncedProjectIsPresent();
    const bool wishlist = m_controller->wishlistMode();
    const QString title = wishlist ? (stored ? l10n.editWishlistItem() : l10n.addToWishlist())
                                   : (stored ? l10n.editProject() : l10n.addProject());
    m_header->setTitles(title, m_storedName);
    m_header->setButtonLabels(l10n.cancel(), l10n.save());
    // No problem is folded into the first case: an empty m_problem becomes FormErrors, and the
    // test inside then passes an empty error, which leaves the header without a message.
    switch (m_problem.value_or(EditorSaveProblem::FormErrors)) {
    case EditorSaveProblem::FormErrors:
        m_header->setError(m_problem ? std::optional(l10n.pleaseCheckFormForErrors())
                                     : std::nullopt,
                           std::nullopt);
        break;
    case EditorSaveProblem::Refused:
        m_header->setError(l10n.projectNotSaved(), l10n.projectSaveRefused());
        break;
    case EditorSaveProblem::WriteFailed:
        m_header->setError(l10n.projectNotSaved(), l10n.projectSaveWriteFailed());
        break;
    }
    if (m_footer)
        m_footer->setLabel(l10n.deleteText());
    showFieldErrors();
}

void DesktopProjectEditor::showFieldErrors()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    // Fields that are right are set as well, so a message from an earlier save goes once its error
    // is gone.
    for (ProjectTextField f : kProjectTextFields) {
        if (EditorTextField *box = field(f))
            box->setError(projectFieldErrorText(l10n, m_fieldErrors.at(std::size_t(f))));
    }
}

void DesktopProjectEditor::clearFieldErrorIfRight(ProjectTextField f, const QString &text)
{
    std::optional<ProjectFieldError> &error = m_fieldErrors.at(std::size_t(f));
    // Typing can only remove a message. If the text is still wrong, even for a different reason,
    // the old message stays until the next save.
    if (!error || m_controller->validateField(f, text))
        return;
    error.reset();
    field(f)->setError(std::nullopt);
}

void DesktopProjectEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < kRoomyWidth;
    // The picture column's present width tells which layout is in force, so the margins are
    // touched only on a switch, not at each step of a drag. At 1099 wide the column gets 252 and
    // side margins of 12; at 1100 it gets 328 and 24.
    if (m_leftArea->width() == (narrow ? kNarrowLeftColumnWidth : kLeftColumnWidth))
        return;
    m_leftArea->setFixedWidth(narrow ? kNarrowLeftColumnWidth : kLeftColumnWidth);
    const int side = narrow ? 12 : 24;
    for (QWidget *column : {m_columns.left, m_columns.middle, m_columns.right}) {
        if (QLayout *layout = column ? column->layout() : nullptr)
            layout->setContentsMargins(side, 16, side, 24);
    }
}

void DesktopProjectEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // typing goes into the name at once, and the keys work before anything is clicked
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        field(ProjectTextField::ProjectName)->box()->setFocus(Qt::OtherFocusReason);
    }
}

void DesktopProjectEditor::keyPressEvent(QKeyEvent *event)
{
    // a text box holding an edit takes Esc as its own override, then lets the key go
    if (event->key() == Qt::Key_Escape) {
        // The key ends here. QWidget's own handler would ignore it and let it travel on to the
        // parent.
        event->accept();
        requestCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopProjectEditor::requestSave()
{
    // The save keys repeat while held down, so a second request has to be dropped while the first
    // is still waiting.
    if (m_saving || m_finished || m_asking)
        return;
    fireAndForget(save(), u"kit editor save"_s);
}

// Checks the fields for their own messages, lets the controller save, then turns the outcome into
// either a result for the flow or a message in the header.
QCoro::Task<> DesktopProjectEditor::save()
{
    QPointer<DesktopProjectEditor> self(this);
    m_saving = true;
    // The fields are validated here because a failed validation reaches this method as a bare
    // outcome, which does not say which fields are wrong.
    for (ProjectTextField f : kProjectTextFields)
        m_fieldErrors.at(std::size_t(f)) = m_controller->validateField(f, m_controller->textOf(f));
    m_fieldsChecked = true;
    showFieldErrors();
    ProjectSaveOutcome outcome;
    // Read before the wait, since a save may change whether the kit is stored. The handler below
    // needs the earlier answer to choose between a failed insert and a failed update.
    const bool stored = m_controller->syncedProjectIsPresent();
    try {
        outcome = co_await m_controller->save();
    } catch (const Error &e) {
        logger().error(u"kit editor save failed: "_s + e.toString());
        // A thrown error becomes an ordinary failed outcome, so it takes the same path to the
        // header as one the controller returns.
        outcome = stored ? ProjectSaveOutcome(ProjectSaveUpdateFailed{})
                         : ProjectSaveOutcome(ProjectSaveInsertFailed{});
    }
    // The editor may have been deleted during the save; no member may be touched before this test.
    if (!self)
        co_return;
    m_saving = false;
    std::optional<EditorSaveProblem> problem;
    std::visit(
        [&](const auto &o) {
            using O = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<O, ProjectSaveValidationFailed>) {
                problem = EditorSaveProblem::FormErrors;
            } else if constexpr (
                std::is_same_v<
                    O,
                    ProjectSaveInsertFailed> || std::is_same_v<O, ProjectSaveUpdateFailed>) {
                problem = o.error == ProjectSaveError::Refused ? EditorSaveProblem::Refused
                                                               : EditorSaveProblem::WriteFailed;
            } else if constexpr (std::is_same_v<O, ProjectSaveInserted>) {
                // The autofill hears of the save before finish(), because the flow may take the
                // editor down from there.
                if (m_autofill)
                    m_autofill->onSaved();
                finish(ProjectEditorInserted{o.project});
            } else {
                // This branch takes whatever outcome is left, the update. The project goes along
                // only when leftovers are to be offered. A new outcome type without these members
                // would fail to compile here.
                finish(ProjectEditorUpdated{o.movedBetweenLists,
                                            o.offersLeftovers ? std::optional(o.project)
                                                              : std::nullopt});
            }
        },
        outcome);
    if (!problem || !self)
        co_return;
    // Set before renderTexts(), which reads it to choose the header's message.
    m_problem = problem;
    renderTexts();
    // the first field the message is about takes the focus and comes into view, each time
    for (ProjectTextField f : kProjectTextFields) {
        // Only the first wrong field in the order of kProjectTextFields is treated: with errors in
        // the second and fourth, the second gets the focus. When a write failed but the fields are
        // right, the loop changes nothing.
        if (m_fieldErrors.at(std::size_t(f))) {
            EditorTextField *bad = field(f);
            bad->box()->setFocus(Qt::OtherFocusReason);
            // The columns scroll separately, so the search goes up from the field to the nearest
            // scroll area and stops there.
            for (QWidget *w = bad->parentWidget(); w; w = w->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(w)) {
                    area->ensureWidgetVisible(bad);
                    break;
                }
            }
            break;
        }
    }
}

void DesktopProjectEditor::requestCancel()
{
    // A running save does not hold this back. If both come to an end, m_finished lets only the
    // first one report.
    if (m_finished || m_asking)
        return;
    fireAndForget(cancel(), u"kit editor cancel"_s);
}

// Answers true at once when nothing was changed, otherwise asks. While the question is open
// m_asking blocks saving, cancelling, deleting and opening a match. It answers false when the
// editor went away in the meantime.
QCoro::Task<bool> DesktopProjectEditor::mayDropEdits()
{
    if (!m_controller->hasUnsavedChanges())
        co_return true;
    QPointer<DesktopProjectEditor> self(this);
    m_asking = true;
    const AppLocalizations &l10n = m_services.locale.localizations();
    DesktopQuestion question{
        l10n.discardChangesTitle(), QString(), l10n.keepEditing(), l10n.discard(), true};
    const bool discard = co_await askDesktopQuestion(this, std::move(question));
    if (!self)
        co_return false;
    m_asking = false;
    co_return discard;
}

QCoro::Task<> DesktopProjectEditor::cancel()
{
    QPointer<DesktopProjectEditor> self(this);
    const bool drop = co_await mayDropEdits();
    // m_finished is tested again because a save begun earlier may have ended while the question
    // was open.
    if (!self || !drop || m_finished)
        co_return;
    // The controller is told first, as the editor may not outlast finish().
    m_controller->onEditingCancelled();
    finish(ProjectEditorCancelled{});
}

void DesktopProjectEditor::openMatchedKit(const Project &kit)
{
    if (!m_finished && !m_asking)
        fireAndForget(openMatched(kit), u"kit editor open match"_s);
}

// The kit is taken by value: the caller's reference may be gone by the time the question is
// answered, while this copy lives in the coroutine frame.
QCoro::Task<> DesktopProjectEditor::openMatched(Project kit)
{
    QPointer<DesktopProjectEditor> self(this);
    const bool drop = co_await mayDropEdits();
    if (!self || !drop || m_finished)
        co_return;
    // Set directly, as this ending sends no result through finish(). Later requests to save,
    // cancel or delete then do nothing.
    m_finished = true;
    if (m_services.flow)
        m_services.flow->openProject(this, kit);
}

void DesktopProjectEditor::requestDelete()
{
    if (!m_finished && !m_asking && m_controller->syncedProjectIsPresent())
        fireAndForget(remove(), u"kit editor delete"_s);
}

QCoro::Task<> DesktopProjectEditor::remove()
{
    QPointer<DesktopProjectEditor> self(this);
    m_asking = true;
    const bool yes = co_await askDeleteKit(this, m_services.locale.localizations());
    if (!self)
        co_return;
    m_asking = false;
    // A save that was already running may have finished the session while the question was open;
    // the kit is then left alone.
    if (!yes || m_finished)
        co_return;
    m_controller->deleteProject();
    finish(ProjectEditorDeleted{});
}

void DesktopProjectEditor::pickPicture()
{
    fireAndForget(pick(), u"kit editor pick picture"_s);
}

QCoro::Task<> DesktopProjectEditor::pick()
{
    QPointer<DesktopProjectEditor> self(this);
    const ImagePickResult picked = co_await m_services.input.pick(this);
    if (!self)
        co_return;
    // With neither a file nor an error nothing happens.
    if (picked.file)
        upload(*picked.file);
    else if (picked.error)
        showSnackBar(this, *picked.error);
}

void DesktopProjectEditor::cropPicture()
{
    fireAndForget(crop(), u"kit editor crop"_s);
}

QCoro::Task<> DesktopProjectEditor::crop()
{
    QPointer<DesktopProjectEditor> self(this);
    // This reference points into the controller, so it is used only up to the call below and not
    // after the wait.
    const Project &kit = m_controller->edited();
    if (!kit.imageUrl())
        co_return;
    const std::optional<QString> cropped =
        co_await m_services.input.crop(this, *kit.imageUrl(), kit.dimensions());
    // No result means the present picture stays. The second argument sends the file down the
    // controller's separate path for cropped pictures.
    if (self && cropped)
        upload(*cropped, true);
}

void DesktopProjectEditor::pastePicture()
{
    fireAndForget(paste(), u"kit editor paste"_s);
}

QCoro::Task<> DesktopProjectEditor::paste()
{
    QPointer<DesktopProjectEditor> self(this);
    const QStringList files = co_await m_services.input.pasted();
    if (!self || m_finished)
        co_return;
    // Pictures win over text. Only when there are none, and the editor has an autofill, is the
    // clipboard text searched for a link; text without one falls through to the message below.
    if (files.isEmpty() && m_autofill) {
        const QString text = m_services.input.clipboardText();
        if (KitAutofillController::linkIn(text)) {
            m_autofill->start(text, KitAutofillSource::Shortcut);
            co_return;
        }
    }
    if (files.isEmpty()) {
        showSnackBar(this, m_services.locale.localizations().noImageOnClipboard());
        co_return;
    }
    upload(files.first());
}

void DesktopProjectEditor::dropPictures(const QStringList &pictures)
{
    // Only the first of several dropped pictures is used, as with pasted ones.
    if (!pictures.isEmpty())
        upload(pictures.first());
}

// Starts the upload and returns at once; passing the new cover on to the kit is left to the
// controller.
void DesktopProjectEditor::upload(const QString &picture, bool cropped)
{
    fireAndForget(uploadTask(cropped ? m_controller->uploadCroppedImage(picture)
                                     : m_controller->uploadImage(picture)),
                  u"kit editor cover upload"_s);
}

void DesktopProjectEditor::finish(ProjectEditorResult result)
{
    if (m_finished)
        return;
    // Set before the flow is called, so a request it triggers in turn stops at the guards. Without
    // a flow the session still counts as finished, but no one is told the result.
    m_finished = true;
    if (m_services.flow)
        m_services.flow->onEditorFinished(this, result);
}

} // namespace dazz
