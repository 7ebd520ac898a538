/*
 * Shows a legend scan as a dialog that follows the state of its LegendScanCubit. Input goes to the
 * cubit, and its listener brings the new state to render(), which refreshes the header and
 * replaces the step widget when sameStep() finds a different step or m_built was cleared. Anything
 * shown that is not part of the state, such as m_message, therefore needs m_built cleared to
 * appear. The dialog ends through leave() or a successful add(), which fill the result slot before
 * close() pops the route, and showDesktopLegendScan() hands that slot to its caller. Work that
 * waits checks afterwards that the dialog still exists and is open.
 */
#include "desktop/legend_scan/desktop_legend_scan.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/legend_scan/desktop_legend_check.h"
#include "desktop/legend_scan/legend_scan_parts.h"
#include "desktop/legend_scan/legend_scan_steps.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "styles/icons.h"
#include "styles/legend_scan_colors.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "utils/fire_and_forget.h"
#include "widgets/picture_input.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kDialogWidth = 660;
constexpr int kCheckWidth = 1040;
constexpr int kDialogHeight = 820;
constexpr int kHeaderHeight = 72;

// Reading, failure and checking all count as step 3, so the marks do not move when the reading
// ends.
int stepNumber(const LegendScanState &state)
{
    if (std::holds_alternative<LegendScanTips>(state))
        return 1;
    if (std::holds_alternative<LegendScanCropping>(state))
        return 2;
    return 3;
}

// One step mark: an 18 px circle and its label.
class StepMark final : public QWidget
{
public:
    StepMark(int number, QString label, QWidget *parent)
        : QWidget(parent)
        , m_number(number)
        , m_label(std::move(label))
    {
        QFont font = this->font();
        font.setPixelSize(12);
        setFont(font);
        setFixedHeight(22);
        // 24 px hold the circle and the gap before the label. The text is measured in the normal
        // weight, and the extra 8 px leave room for the heavier weight it has as the current step.
        // A 40 px label gives 72.
        setFixedWidth(24 + fontMetrics().horizontalAdvance(m_label) + 8);
    }

    void setCurrent(int current)
    {
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto &theme = appliedTheme().colors;
        const QRectF circle(1, 2, 18, 18);
        QFont font = this->font();
        // Three looks by position: with step 2 current, mark 1 shows a check, mark 2 is filled
        // with its number and mark 3 is an outline with its number.
        if (m_number == m_current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(LegendScanColors::current().stepCurrent);
            painter.drawEllipse(circle);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
        } else if (m_number < m_current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.surfaceContainerHighest);
            painter.drawEllipse(circle);
            // The 18 px circle less 3 px on each side leaves the 12 px the icon is made for. The
            // pixel ratio keeps it sharp on scaled screens.
            painter.drawPixmap(circle.adjusted(3, 3, -3, -3).toRect(),
                               iconPixmap(u"check"_s, theme.onSurface, 12, devicePixelRatioF()));
        } else {
            painter.setPen(QPen(theme.outline, 1));
            painter.setBrush(Qt::NoBrush);
            // The half pixel keeps the 1 px outline inside the same 18 px as the filled circles.
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
            painter.setFont(font);
            painter.setPen(theme.onSurfaceVariant);
            painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
        }
        // The branch for the current step has set the font bold for its number; the label gets a
        // weight of its own.
        font.setBold(false);
        font.setWeight(m_number == m_current ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(m_number == m_current ? theme.onSurface : theme.onSurfaceVariant);
        painter.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignVCenter, m_label);
    }

private:
    int m_number;
    QString m_label;
    int m_current = 1;
};

QWidget *stepLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(u"divider"_s);
    line->setFrameShape(QFrame::HLine);
    line->setFixedWidth(14);
    return line;
}

// Decides whether the step widget on screen can stay. It compares what that widget was built from:
// the file, the image, the failure, or the image and review. `adding` is left out on purpose of
// the comparison's result: a running add changes the header but keeps the check with its scroll
// and focus.
bool sameStep(const LegendScanState &a, const LegendScanState &b)
{
    // Must come first: the std::get calls below throw if `b` holds another kind than `a`.
    if (a.index() != b.index())
        return false;
    if (const auto *crop = std::get_if<LegendScanCropping>(&a))
        return crop->file == std::get<LegendScanCropping>(b).file;
    if (const auto *reading = std::get_if<LegendScanReading>(&a))
        return reading->image == std::get<LegendScanReading>(b).image;
    if (const auto *failed = std::get_if<LegendScanFailed>(&a))
        return *failed == std::get<LegendScanFailed>(b);
    if (const auto *checking = std::get_if<LegendScanChecking>(&a)) {
        const auto &other = std::get<LegendScanChecking>(b);
        return checking->image == other.image && checking->review == other.review;
    }
    // The photo step has no data to compare here. Its message lives in m_message, so changing that
    // means clearing m_built.
    return true;
}

} // namespace

LegendScanPickers defaultLegendScanPickers()
{
    LegendScanPickers pickers;
    pickers.chooseFile = [](QWidget *from) -> QCoro::Task<std::optional<QString>> {
        const ImagePickResult picked = co_await selectImageFileFromGalleryWithResult(from);
        co_return picked.file; // a picker error is logged there and chooses nothing
    };
    pickers.pastedFiles = [] { return pastedImageFiles(); };
    return pickers;
}

// Follows the window between two limits: a height of 600 gives 474, 300 gives the lower limit of
// 260, and 900 gives the upper limit of 500.
int LegendScanDialog::steppedBodyHeight(int windowHeight)
{
    return std::clamp(windowHeight - 126, 260, 500);
}

// Makes the header, the error line and the empty m_body once; afterwards renderHeader() only
// refreshes their texts and visibility, while the steps come and go in m_body. The cubit belongs
// to the dialog from here on, and `locale` must outlive it.
LegendScanDialog::LegendScanDialog(std::unique_ptr<LegendScanCubit> cubit,
                                   LegendScanPickers pickers,
                                   LocaleService &locale,
                                   QWidget *parent)
    : QWidget(parent)
    , m_cubit(std::move(cubit))
    , m_pickers(std::move(pickers))
    , m_locale(locale)
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
    , m_steps(new QWidget(this))
    , m_cancel(new QPushButton(this))
    , m_add(new QPushButton(this))
    , m_close(new QToolButton(this))
    , m_addError(new QLabel(this))
    , m_body(new QVBoxLayout)
{
    setObjectName(u"legendScanDialog"_s);
    const LegendScanPickers defaults = defaultLegendScanPickers();
    // Each picker can be given on its own. An empty one gets its default here, because choose()
    // and paste() call them without a test.
    if (!m_pickers.chooseFile)
        m_pickers.chooseFile = defaults.chooseFile;
    if (!m_pickers.pastedFiles)
        m_pickers.pastedFiles = defaults.pastedFiles;
    // it takes the focus when it opens and after a step, but Tab goes to its controls only
    setFocusPolicy(Qt::ClickFocus);
    m_title->setObjectName(u"legendScanTitle"_s);
    m_subtitle->setObjectName(u"legendScanSubtitle"_s);
    m_cancel->setObjectName(u"legendScanCancel"_s);
    m_add->setObjectName(u"legendScanAdd"_s);
    m_close->setObjectName(u"legendScanClose"_s);
    m_addError->setObjectName(u"legendScanAddError"_s);
    m_steps->setObjectName(u"legendScanSteps"_s);
    setTextRole(m_title, TextRole::TitleMedium);
    setFontWeight(m_title, 700);
    setTextRole(m_subtitle, TextRole::BodySmall);
    setTone(m_subtitle, Tone::Muted);
    setButtonVariant(m_cancel, ButtonVariant::Outlined);
    setButtonVariant(m_add, ButtonVariant::Primary);
    m_close->setAutoRaise(true);
    setThemedIcon(m_close, u"close"_s, Tone::Default, 20);
    m_addError->setWordWrap(true);
    setTextRole(m_addError, TextRole::BodyMedium);
    setTone(m_addError, Tone::Error);
    m_addError->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 12, 12);
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 2);
    auto *marks = new QHBoxLayout(m_steps);
    marks->setContentsMargins(0, 0, 0, 0);
    marks->setSpacing(8);
    header->addStretch(1);
    header->addWidget(m_steps);
    header->addWidget(m_cancel);
    header->addWidget(m_add);
    header->addWidget(m_close);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setObjectName(u"divider"_s);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_addError->setContentsMargins(20, 8, 20, 8);
    column->addWidget(m_addError);
    column->addLayout(m_body, 1);

    connect(m_close, &QToolButton::clicked, this, [this] { leave(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { leave(); });
    connect(
        m_add, &QPushButton::clicked, this, [this] { fireAndForget(add(), u"legend scan add"_s); });
    // The step's texts are set when it is built and the language is not part of the state, so
    // sameStep() alone would keep the old texts.
    connect(&m_locale, &LocaleService::changed, this, [this] {
        m_built = false;
        render(m_cubit->state());
    });
    // Covers the header controls made so far; render() does the same for each new step.
    watchKeys(this);
    m_subscription = m_cubit->listen([this](const LegendScanState &state) { render(state); });
    render(m_cubit->state());
}

LegendScanDialog::~LegendScanDialog()
{
    // The subscription goes first, so that closing the cubit cannot call render() on a dialog that
    // is being destroyed.
    m_subscription.cancel();
    m_cubit->close();
}

QSize LegendScanDialog::sizeHint() const
{
    // The size depends on the step, so render() has the route laid out again after a new one. The
    // check is 1040 px wide, the others 660. In a window 600 px high, the crop, reading and
    // failure steps ask for 72 + 1 + 474 = 547 px, the 1 being the divider; the photo step and the
    // check ask for 820.
    const LegendScanState &state = m_cubit->state();
    const int width =
        std::holds_alternative<LegendScanChecking>(state) ? kCheckWidth : kDialogWidth;
    const bool stepped = std::holds_alternative<LegendScanCropping>(state)
                         || std::holds_alternative<LegendScanReading>(state)
                         || std::holds_alternative<LegendScanFailed>(state);
    const QWidget *top = window();
    const int windowHeight = top ? top->height() : kDialogHeight;
    const int height =
        stepped ? kHeaderHeight + 1 + steppedBodyHeight(windowHeight) : kDialogHeight;
    return {width, height};
}

void LegendScanDialog::watchKeys(QWidget *widget)
{
    // A widget can pass here more than once, by ChildAdded and again from render(). Installing the
    // same filter again only moves it, so a key still arrives once per widget.
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Sees keys before the focused control does, so Escape and paste work wherever the focus is in the
// dialog.
bool LegendScanDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        // children made later (a rebuilt step, a row) must reach the keys too
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watchKeys(child);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            back();
            // Ends the event here; otherwise Escape would travel on to the parents and could act a
            // second time.
            return true;
        }
        const QPointer<LegendScanDialog> self(this);
        // A key the helper does not take goes on to the control as usual. The guarded pointer
        // covers a callback that runs after the dialog has gone.
        if (handleImagePasteKey(key, [self] {
                if (self)
                    fireAndForget(self->paste(), u"legend paste"_s);
            })) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LegendScanDialog::render(const LegendScanState &state)
{
    renderHeader(state);
    // The order matters: focus and scroll are read from the old step while it is still shown,
    // since hiding it moves the focus away; then the old step goes, the new one is built, and both
    // are given back.
    if (!m_built || !sameStep(m_shown, state)) {
        // a pick rebuilds the check: the focus goes back to the row it was on
        const std::optional<LegendCheckFocus> kept = DesktopLegendCheck::focusIn(m_step);
        // and the rows stay where they were scrolled to, for the mouse
        const auto *before = qobject_cast<const DesktopLegendCheck *>(m_step);
        const int scrolled = before ? before->rowsScroll() : 0;
        if (m_step) {
            // Hidden at once so that it does not stand next to the new step, but deleted later,
            // because the click that led here may come from one of its own controls.
            m_step->hide();
            m_step->deleteLater();
        }
        m_step = buildStep(state);
        // the crop, reading and failure steps keep their height whatever their texts need
        if (std::holds_alternative<LegendScanCropping>(state)
            || std::holds_alternative<LegendScanReading>(state)
            || std::holds_alternative<LegendScanFailed>(state)) {
            const QWidget *top = window();
            m_step->setMinimumHeight(steppedBodyHeight(top ? top->height() : kDialogHeight));
        }
        m_body->addWidget(m_step);
        // Kept together with m_built, so that the next sameStep() compares against what is really
        // on screen.
        m_shown = state;
        m_built = true;
        watchKeys(m_step);
        // sizeHint() changes with the step, for example from 660 to 1040 px wide for the check,
        // and the route has to take that up. During the constructor the dialog is in no route yet.
        if (OverlayRoute *route = OverlayRoute::of(this))
            route->relayout();
        auto *check = qobject_cast<DesktopLegendCheck *>(m_step);
        if (check && (kept || scrolled > 0)) {
            // once the new check is shown: a hidden control takes no focus
            const QPointer<DesktopLegendCheck> built(check);
            QTimer::singleShot(0, check, [built, kept, scrolled] {
                if (!built)
                    return;
                // The scroll comes before the focus: restoreFocus() may scroll further to show its
                // control, and the other order could push that control out of view again.
                built->restoreRowsScroll(scrolled);
                if (kept)
                    built->restoreFocus(*kept);
            });
        }
        // The focus may have been in the step just hidden. Holding it in the dialog keeps Escape
        // and paste reaching the event filter. While the constructor runs, the dialog is not
        // visible and openDesktopLegendScan() sets the focus instead.
        if (!m_step->hasFocus() && isVisible())
            setFocus();
    }
}

// Runs on each render and each resize and sets the texts anew, so a language change needs no extra
// path. It also picks up what the cubit holds outside the state, such as addFailed().
void LegendScanDialog::renderHeader(const LegendScanState &state)
{
    const AppLocalizations &l10n = m_locale.localizations();
    const auto *checking = std::get_if<LegendScanChecking>(&state);
    m_title->setText(checking ? l10n.legendScanCheckTitle() : l10n.legendScanDesktopTitle());
    if (checking) {
        const LegendReview &review = *checking->review;
        QString subtitle = l10n.legendScanRowsFound(static_cast<int>(review.rows().size()));
        if (review.inKitCount() > 0)
            subtitle += u" · "_s + l10n.legendScanAlreadyInKitCount(review.inKitCount());
        m_subtitle->setText(subtitle);
        const auto toAdd = static_cast<int>(review.toAdd().size());
        m_add->setText(l10n.legendScanAddCount(toAdd));
        // Nothing to add or an add under way disables the button, the latter so that a second
        // press cannot start another.
        m_add->setEnabled(toAdd > 0 && !checking->adding);
        // an add that is running cannot be left: its colours would land with nobody to undo
        m_cancel->setEnabled(!checking->adding);
        m_close->setEnabled(!checking->adding);
    } else {
        // Needed when the state moves from a running add to another step; Close would otherwise
        // stay disabled. Cancel is hidden there.
        m_close->setEnabled(true);
    }
    m_subtitle->setVisible(checking != nullptr);
    m_cancel->setVisible(checking != nullptr);
    m_add->setVisible(checking != nullptr);
    m_cancel->setText(l10n.cancel());
    m_close->setToolTip(l10n.close());
    m_close->setAccessibleName(l10n.close());
    m_addError->setText(l10n.legendScanAddFailed());
    // Shown in the check step after a failed add; starting another try hides it, as `adding` is
    // then true.
    m_addError->setVisible(checking && !checking->adding && m_cubit->addFailed());

    auto *marks = static_cast<QHBoxLayout *>(m_steps->layout());
    // Taking an item out of a layout hands over the item but not its widget, so both are deleted.
    // The marks are made anew because their labels and widths depend on the language.
    while (QLayoutItem *item = marks->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString labels[] = {
        l10n.legendScanStepPhoto(), l10n.legendScanStepCrop(), l10n.legendScanStepCheck()};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            marks->addWidget(stepLine(m_steps));
        auto *mark = new StepMark(i + 1, labels[i], m_steps);
        mark->setCurrent(stepNumber(state));
        marks->addWidget(mark);
    }
    const int buttons = checking ? 2 : 1;
    // The check has Cancel and Add beside the marks and needs 800 px, the other steps 560. At
    // their preferred widths of 1040 and 660 both show the marks; in a narrower window the marks
    // go first, so the title and buttons keep their room.
    m_steps->setVisible(width() >= (buttons == 2 ? 800 : 560));
}

// The marks are shown or hidden by width, so the header is refreshed even though the state is the
// same.
void LegendScanDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderHeader(m_cubit->state());
}

// Makes the widget for a state and ties its controls to the cubit or to methods here. A new kind
// of state needs a branch, since render() uses the returned widget without a test for null, and
// sameStep() has to learn what to compare for it.
QWidget *LegendScanDialog::buildStep(const LegendScanState &state)
{
    const QPointer<LegendScanDialog> self(this);
    QWidget *step = nullptr;
    if (std::holds_alternative<LegendScanTips>(state)) {
        step = buildLegendPhotoStep(
            m_message,
            [self] {
                if (self)
                    fireAndForget(self->choose(), u"legend choose"_s);
            },
            [self](const QString &file) {
                if (self)
                    self->picked(file, LegendScanSource::Drop);
            },
            this);
    } else if (const auto *crop = std::get_if<LegendScanCropping>(&state)) {
        step = new LegendCropStep(
            crop->file,
            [self] {
                if (self)
                    self->m_cubit->retake();
            },
            [self](QImage picture) {
                if (self)
                    fireAndForget(self->m_cubit->read(std::move(picture)), u"legend read"_s);
            },
            this);
    } else if (const auto *reading = std::get_if<LegendScanReading>(&state)) {
        step = buildLegendReadingStep(
            reading->image,
            [self] {
                if (self)
                    self->m_cubit->cropAgain();
            },
            this);
    } else if (const auto *failed = std::get_if<LegendScanFailed>(&state)) {
        step = buildLegendFailureStep(
            failed->image,
            failed->problem,
            [self](LegendFailureAction action) {
                if (self)
                    self->act(action);
            },
            this);
    } else if (const auto *checking = std::get_if<LegendScanChecking>(&state)) {
        // These actions hold the cubit without a guard. They run from the check, a child of this
        // dialog, and the check's code and colour sheets reach them through a guarded pointer to
        // it.
        LegendScanCubit *scan = m_cubit.get();
        LegendCheckActions actions;
        actions.cropAgain = [scan] { scan->cropAgain(); };
        actions.toggle = [scan](int index) { scan->toggle(index); };
        actions.settle = [scan](int index, QString code) { scan->settle(index, std::move(code)); };
        actions.settleWithNewColor = [scan](int index, LegendNewColor color) {
            scan->settleWithNewColor(index, std::move(color));
        };
        actions.reopen = [scan](int index) { scan->reopen(index); };
        // Without symbols the action stays empty, and the check then builds its ready rows without
        // the symbol button.
        if (scan->symbolsOn()) {
            // the symbol sheet outlives a rebuilt step (a theme change rebuilds it), not the dialog
            actions.setSymbol = [self](int index, QString character) {
                if (self)
                    self->m_cubit->setSymbol(index, std::move(character));
            };
        }
        step = new DesktopLegendCheck(
            checking->image, checking->review, std::move(actions), m_locale, this);
    }
    return step;
}

// Escape goes one step back while a photo is cropped or read, and leaves the dialog from the photo
// and failure steps. In the check it leaves too, except during an add, which matches the disabled
// Cancel and Close buttons.
void LegendScanDialog::back()
{
    const LegendScanState &state = m_cubit->state();
    if (std::holds_alternative<LegendScanReading>(state)) {
        m_cubit->cropAgain();
    } else if (std::holds_alternative<LegendScanCropping>(state)) {
        m_cubit->retake();
    } else if (const auto *checking = std::get_if<LegendScanChecking>(&state)) {
        if (!checking->adding)
            leave();
    } else {
        leave();
    }
}

QCoro::Task<> LegendScanDialog::paste()
{
    // Pasting counts in the photo step alone, so a paste key during the crop or the check does not
    // replace the photo. picked() tests this again, as the state can change while the clipboard is
    // read.
    if (!std::holds_alternative<LegendScanTips>(m_cubit->state()))
        co_return;
    const QPointer<LegendScanDialog> self(this);
    const QStringList files = co_await m_pickers.pastedFiles();
    if (!self || m_closed)
        co_return;
    if (files.isEmpty()) {
        m_message = m_locale.localizations().noImageOnClipboard();
        // The state has not changed, so without this render() would keep the step and the message
        // would not appear.
        m_built = false;
        render(m_cubit->state());
        co_return;
    }
    // With several pasted files the first one is taken and the rest are ignored.
    picked(files.front(), LegendScanSource::Paste);
}

QCoro::Task<> LegendScanDialog::choose()
{
    // Taken before the wait, because the dialog can be gone when the picker returns and no member
    // may be touched then.
    const QPointer<LegendScanDialog> self(this);
    std::optional<QString> file;
    try {
        file = co_await m_pickers.chooseFile(this);
    } catch (const std::exception &) {
        if (self && !m_closed) {
            m_message = m_locale.localizations().couldNotAccessPhotos();
            m_built = false;
            render(m_cubit->state());
        }
        co_return;
    }
    // No file means that nothing was chosen; the step stays as it is, with no message.
    if (self && file)
        picked(*file, LegendScanSource::File);
}

// The common end of drop, paste and file choice. A picker can return after the dialog was closed
// or another photo was taken, and its file is then dropped. The message is cleared so that an old
// one does not show on a later return to the photo step.
void LegendScanDialog::picked(const QString &file, LegendScanSource source)
{
    if (m_closed || !std::holds_alternative<LegendScanTips>(m_cubit->state()))
        return;
    m_message.reset();
    m_cubit->photoPicked(file, source);
}

void LegendScanDialog::act(LegendFailureAction action)
{
    switch (action) {
    case LegendFailureAction::Retake:
        m_cubit->retake();
        break;
    case LegendFailureAction::CropAgain:
        m_cubit->cropAgain();
        break;
    case LegendFailureAction::Retry:
        fireAndForget(m_cubit->retry(), u"legend retry"_s);
        break;
    case LegendFailureAction::PickByHand:
        // The one action here that ends the dialog, with a result that tells the caller to go on
        // by hand; the others stay in the scan.
        leave(LegendScanPickByHand{});
        break;
    }
}

QCoro::Task<> LegendScanDialog::add()
{
    const QPointer<LegendScanDialog> self(this);
    const std::optional<LegendColorsAdded> added = co_await m_cubit->add();
    if (!self || m_closed)
        co_return;
    // Success closes without going through leave(), so the cubit is not told that the scan was
    // left. The result must be in the slot before the route is popped.
    if (added) {
        *m_result = LegendScanAdded{*added};
        close();
        co_return;
    }
    // The failure is read from the cubit and not from the state, so the header is refreshed here
    // to show the error line.
    renderHeader(m_cubit->state());
}

void LegendScanDialog::leave(std::optional<LegendScanResult> result)
{
    // A second call, such as Escape after Close, must not overwrite the result or pop the route
    // again. An empty result means that the user left without a choice.
    if (m_closed)
        return;
    m_cubit->leave();
    *m_result = std::move(result);
    close();
}

void LegendScanDialog::close()
{
    // Set before the pop, so that whatever the pop triggers already finds the dialog closed. The
    // object can live on for a while after it, which is why waiting tasks test this flag as well
    // as their pointer.
    m_closed = true;
    popRoute(this);
}

void LegendScanDialog::changeEvent(QEvent *event)
{
    // colours are taken when the parts are built; the crop step keeps its frame and turn
    if (event->type() == QEvent::PaletteChange && m_built
        && !std::holds_alternative<LegendScanCropping>(m_cubit->state())) {
        // Also joins several palette changes into one rebuild: the next one finds m_built false
        // and queues nothing.
        m_built = false;
        // Queued, so that the step is not replaced while the palette change is still on its way
        // through the widgets.
        QMetaObject::invokeMethod(
            this, [this] { render(m_cubit->state()); }, Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

OverlayRoute *openDesktopLegendScan(QWidget *from,
                                    std::unique_ptr<LegendScanCubit> cubit,
                                    LocaleService &locale,
                                    LegendScanPickers pickers)
{
    // Without a widget or an overlay layer around it nothing opens and null is returned; the cubit
    // was moved into this call and ends with it.
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer)
        return nullptr;
    auto *dialog = new LegendScanDialog(std::move(cubit), std::move(pickers), locale);
    QFrame *frame = overlaySurface(u"legendScanFrame"_s, u"pageDialog"_s, dialog);
    OverlayRoute *route = pushDialogOverlay(*layer,
                                            u"Legend Scan"_s,
                                            BarrierRule::Block,
                                            frame,
                                            QSize(kCheckWidth, kDialogHeight),
                                            kPageDialogInset);
    // Comes after the push, when the dialog has its place in the window; render() skipped the
    // focus while it was being constructed.
    dialog->setFocus();
    return route;
}

// Opens the dialog and waits until its route ends. No value means either that it could not open or
// that the user left without a result.
QCoro::Task<std::optional<LegendScanResult>>
showDesktopLegendScan(QWidget *from,
                      std::unique_ptr<LegendScanCubit> cubit,
                      LocaleService &locale,
                      LegendScanPickers pickers)
{
    OverlayRoute *route = openDesktopLegendScan(from, std::move(cubit), locale, std::move(pickers));
    if (!route)
        co_return std::nullopt;
    // Fetched while the dialog still exists. After the wait the dialog may be deleted, and the
    // slot is the way to its result.
    const auto slot = qobject_cast<LegendScanDialog *>(
                          static_cast<QFrame *>(route->content())->findChild<LegendScanDialog *>())
                          ->resultSlot();
    RouteOutcome::Awaiter awaiter{route->outcome()};
    co_await awaiter;
    co_return *slot;
}

} // namespace dazz
