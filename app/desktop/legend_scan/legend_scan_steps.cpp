/*
 * Builds the pages of the legend scan dialog: choosing a picture, cropping it, waiting for the
 * reading and explaining a failure. The builder functions return a widget tree under the given
 * parent and report clicks or drops through the callbacks they receive, so moving between pages is
 * left to the caller. The crop page is the one with lasting state: it holds an editor and a
 * controller, and its buttons follow whether a cut is running. Texts are taken from the current
 * localization while a page is built, so a page keeps its wording until it is built again.
 */
#include "desktop/legend_scan/legend_scan_steps.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/legend_scan/legend_crop_view.h"
#include "desktop/legend_scan/legend_scan_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/icons.h"
#include "styles/legend_scan_colors.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "utils/fire_and_forget.h"
#include "widgets/crop_editor.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/picture_input.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Labels wrap, so long translations grow downwards instead of widening the page. The text format
// stays on Qt's automatic detection, so a caller passing markup should set the format and escape
// the plain pieces itself.
QLabel *text(const QString &value, TextRole role, Tone tone, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    setTextRole(label, role);
    setTone(label, tone);
    return label;
}

// Changes a copy of the label's own palette, so its other colours stay as they were. It comes
// after `text`, which sets the tone.
void colourLabel(QLabel *label, const QColor &color)
{
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

// The drop area: a dashed rounded outline that turns primary while files are dragged over.
class DropArea final : public QFrame
{
public:
    explicit DropArea(QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(u"legendDropArea"_s);
        setMinimumHeight(232);
    }

    void setDragging(bool dragging)
    {
        // The flag only selects colours and line width in `paintEvent`; the repaint makes the
        // change visible.
        m_dragging = dragging;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Both palettes are read at each paint, not stored, so a repaint after a theme change
        // picks up the new colours.
        const auto &theme = appliedTheme().colors;
        const auto &kit = ProjectColorsPalette::current();
        QPainterPath shape;
        // The 1 pixel inset leaves room for half of the widest outline, which is 2 while dragging.
        // Without it the widget's edge would cut the stroke. The dashed border uses the same inset
        // so that it follows the fill.
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        painter.fillPath(shape, m_dragging ? kit.highlight : theme.surfaceContainerLow);
        paintDashedBorder(painter,
                          QRectF(rect()).adjusted(1, 1, -1, -1),
                          m_dragging ? theme.primary : theme.outline,
                          m_dragging ? 2 : 1.5);
    }

private:
    bool m_dragging = false;
};

QWidget *tip(const QString &title, const QString &body, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *heading = text(title, TextRole::BodyMedium, Tone::Default, box);
    setFontWeight(heading, 600);
    column->addWidget(heading);
    column->addWidget(text(body, TextRole::BodySmall, Tone::Muted, box));
    // The tips share a row and get equal heights. The stretch takes the surplus below a short one,
    // so the headings stay level.
    column->addStretch(1);
    return box;
}

// The whole picture on the dark backdrop, fitted and centred.
QWidget *backdropPicture(const LegendPicture &picture, bool veiled, QWidget *parent)
{
    auto *area = new QFrame(parent);
    area->setObjectName(u"legendBackdrop"_s);
    // A child widget paints its palette's window colour only with auto fill on. Without this the
    // backdrop colour would be set but not seen.
    area->setAutoFillBackground(true);
    QPalette colors = area->palette();
    colors.setColor(QPalette::Window, LegendScanColors::current().photoBackdrop);
    area->setPalette(colors);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *part = new LegendPicturePart(
        picture, QRectF(0, 0, 1, 1), PictureFit::Contain, Qt::AlignCenter, area);
    layout->addWidget(part);
    if (veiled) {
        // the veil is a child over the picture, sized with it
        auto *veil = new QWidget(part);
        veil->setObjectName(u"legendReadingVeil"_s);
        veil->setAutoFillBackground(true);
        QPalette shade = veil->palette();
        shade.setColor(QPalette::Window, LegendScanColors::current().readingVeil);
        veil->setPalette(shade);
        // The veil covers the whole picture widget, so without this attribute it would take the
        // mouse events meant for what lies below.
        veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Gives the veil a first size; the filter below corrects it once the layout resizes the
        // picture.
        veil->setGeometry(part->rect());

        // The veil is in no layout, so nothing else would resize it. The filter watches the
        // picture widget and copies its rectangle on each resize; Qt has already set the new size
        // when that event arrives.
        class Follow final : public QObject
        {
        public:
            explicit Follow(QWidget *veilWidget)
                : QObject(veilWidget)
                , m_veil(veilWidget)
            {}

            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Resize)
                    m_veil->setGeometry(static_cast<QWidget *>(watched)->rect());
                // Returning false lets the picture widget still handle its own resize event.
                return false;
            }

        private:
            QWidget *m_veil;
        };

        // The filter belongs to the veil and the veil to `part`, so all three go together and
        // `m_veil` can't outlive its widget. It is installed on `part` alone, which is why the
        // cast to QWidget holds.
        part->installEventFilter(new Follow(veil));
    }
    return area;
}

} // namespace

// Maps a problem to everything the failure page shows. `warning` selects the issue colours and is
// set for the two cases about the picture's content, too small and nothing found; the rest get
// neutral ones. Only NothingFound has checks and only TooSmall has a note.
LegendFailureInfo LegendFailureInfo::of(const AppLocalizations &l10n, LegendScanProblem problem)
{
    // The order of this list matters: `buildLegendFailureStep` makes the first action the primary
    // button.
    const QList<LegendFailureAction> actions = legendFailureActions(problem);
    switch (problem) {
    case LegendScanProblem::TooSmall:
        return {u"zoom_in"_s,
                true,
                l10n.legendScanTooSmallTitle(),
                l10n.legendScanTooSmallText(),
                {},
                l10n.legendScanLongLegendNote(),
                actions};
    case LegendScanProblem::NothingFound:
        return {u"error_outline"_s,
                true,
                l10n.legendScanNothingTitle(),
                l10n.legendScanNothingText(),
                {l10n.legendScanNothingCheckTable(),
                 l10n.legendScanNothingCheckUpright(),
                 l10n.legendScanNothingCheckSharp()},
                std::nullopt,
                actions};
    case LegendScanProblem::Offline:
        return {u"cloud_off"_s,
                false,
                l10n.legendScanOfflineTitle(),
                l10n.legendScanOfflineText(),
                {},
                std::nullopt,
                actions};
    case LegendScanProblem::Server:
        return {u"cloud_off"_s,
                false,
                l10n.legendScanServerTitle(),
                l10n.legendScanServerText(),
                {},
                std::nullopt,
                actions};
    case LegendScanProblem::Limit:
        return {u"hourglass_empty"_s,
                false,
                l10n.legendScanLimitTitle(),
                l10n.legendScanLimitText(),
                {},
                std::nullopt,
                actions};
    case LegendScanProblem::BadImage:
        return {u"broken_image"_s,
                false,
                l10n.legendScanBadImageTitle(),
                l10n.legendScanBadImageTextDesktop(),
                {},
                std::nullopt,
                actions};
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new problem is added without its texts.
    return {};
}

// The wording depends on the problem in one case: CropAgain speaks of turning or cropping when
// nothing was found, and of cropping this picture otherwise. Retake is worded as choosing another
// file.
QString LegendFailureInfo::labelOf(const AppLocalizations &l10n,
                                   LegendFailureAction action,
                                   LegendScanProblem problem)
{
    switch (action) {
    case LegendFailureAction::Retake:
        return l10n.legendScanChooseAnother();
    case LegendFailureAction::CropAgain:
        return problem == LegendScanProblem::NothingFound ? l10n.legendScanTurnOrCrop()
                                                          : l10n.legendScanCropThis();
    case LegendFailureAction::Retry:
        return l10n.legendScanTryAgain();
    case LegendFailureAction::PickByHand:
        return l10n.legendScanDesktopMenuPick();
    }
    return {};
}

// Clicking the button runs `choose`, while a drop passes a file path to `dropped`. `message` adds
// a line in the issue colour inside the drop area; with no value, no label is made.
QWidget *buildLegendPhotoStep(const std::optional<QString> &message,
                              std::function<void()> choose,
                              std::function<void(const QString &)> dropped,
                              QWidget *parent)
{
    const AppLocalizations &l10n = currentLocalizations();
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(u"legendPhotoStep"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *drop = new DropArea(page);
    auto *inside = new QVBoxLayout(drop);
    inside->setContentsMargins(24, 24, 24, 24);
    inside->setSpacing(8);
    inside->setAlignment(Qt::AlignCenter);
    auto *badge = new QLabel(drop);
    badge->setObjectName(u"legendUploadIcon"_s);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(56, 56);
    // The pixmap is drawn for the screen's pixel ratio, so the 28 pixel icon stays sharp on a
    // scaled display.
    badge->setPixmap(iconPixmap(
        u"upload"_s, LegendScanColors::current().accentText, 28, badge->devicePixelRatioF()));
    inside->addWidget(badge, 0, Qt::AlignHCenter);
    QLabel *dropHere = text(l10n.legendScanDropHere(), TextRole::TitleSmall, Tone::Default, drop);
    setFontWeight(dropHere, 600);
    dropHere->setAlignment(Qt::AlignCenter);
    inside->addWidget(dropHere);
    QLabel *orPaste =
        text(l10n.legendScanOrPaste(u"Ctrl+V"_s), TextRole::BodySmall, Tone::Muted, drop);
    orPaste->setAlignment(Qt::AlignCenter);
    inside->addWidget(orPaste);
    auto *chooseButton = new QPushButton(l10n.legendScanChooseFile(), drop);
    chooseButton->setObjectName(u"legendChooseFile"_s);
    setButtonVariant(chooseButton, ButtonVariant::Outlined);
    inside->addWidget(chooseButton, 0, Qt::AlignHCenter);
    // The button is also the context object, so the connection and its copy of `choose` end with
    // the button.
    QObject::connect(chooseButton, &QPushButton::clicked, chooseButton, choose);
    if (message) {
        QLabel *shown = text(*message, TextRole::BodyMedium, Tone::Default, drop);
        shown->setObjectName(u"legendPhotoMessage"_s);
        setFontWeight(shown, 600);
        shown->setAlignment(Qt::AlignCenter);
        colourLabel(shown, ProjectColorsPalette::current().issue);
        inside->addWidget(shown);
    }
    new ImageDropTarget(
        drop,
        [dropped](const QStringList &files) {
            // One picture is scanned at a time, so dropping three files passes on the first and
            // ignores the rest. An empty list does nothing, which also keeps `front` from being
            // called on it.
            if (!files.isEmpty())
                dropped(files.front());
        },
        [drop](bool dragging) { drop->setDragging(dragging); });
    column->addWidget(drop);

    // Each tip is added with a stretch of 1, so the three share the width evenly however long
    // their texts are.
    auto *tips = new QHBoxLayout;
    tips->setSpacing(16);
    tips->addWidget(
        tip(l10n.legendScanDesktopTipLegendTitle(), l10n.legendScanDesktopTipLegendText(), page),
        1);
    tips->addWidget(
        tip(l10n.legendScanDesktopTipUprightTitle(), l10n.legendScanDesktopTipUprightText(), page),
        1);
    tips->addWidget(
        tip(l10n.legendScanDesktopTipGlareTitle(), l10n.legendScanDesktopTipGlareText(), page), 1);
    column->addLayout(tips);
    auto *divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(u"divider"_s);
    column->addWidget(divider);
    column->addWidget(text(l10n.legendScanPhotoNote() + u" "_s + l10n.legendScanDesktopNoPhoto(),
                           TextRole::BodySmall,
                           Tone::Muted,
                           page));
    // Takes the spare height on a tall page, so the drop area and tips keep their size and stay at
    // the top.
    column->addStretch(1);
    // The scroll area takes ownership of the page. The page already has its layout here, which
    // QScrollArea needs in order to show and size it.
    scroll->setWidget(page);
    return scroll;
}

QWidget *
buildLegendReadingStep(const LegendPicture &picture, std::function<void()> cancel, QWidget *parent)
{
    const AppLocalizations &l10n = currentLocalizations();
    auto *step = new QWidget(parent);
    step->setObjectName(u"legendReadingStep"_s);
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch of 1 gives the picture all the height that the step bar below doesn't need. The
    // veil marks it as being read.
    column->addWidget(backdropPicture(picture, true, step), 1);
    auto *leading = new QWidget(step);
    auto *row = new QHBoxLayout(leading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new DesktopButtonSpinner(leading));
    QLabel *reading = text(l10n.legendScanReading() + u" "_s + l10n.legendScanReadingHint(),
                           TextRole::BodyMedium,
                           Tone::Default,
                           leading);
    reading->setObjectName(u"legendReadingText"_s);
    row->addWidget(reading, 1);
    auto *cancelButton = new QPushButton(l10n.cancel(), step);
    cancelButton->setObjectName(u"legendReadingCancel"_s);
    setButtonVariant(cancelButton, ButtonVariant::Outlined);
    // The click only runs `cancel`; the page itself neither stops the reading nor closes.
    QObject::connect(cancelButton, &QPushButton::clicked, cancelButton, cancel);
    // As the leading widget, the spinner and text get the spare width, so a long text wraps beside
    // the button instead of pushing it out.
    column->addWidget(legendStepBar(leading, {cancelButton}, step));
    return step;
}

// A fixed picture column stands beside scrolling details, with the action buttons below both.
// Texts, icon and actions come from `LegendFailureInfo`, so a new kind of problem is described
// there and not here.
QWidget *buildLegendFailureStep(const LegendPicture &picture,
                                LegendScanProblem problem,
                                std::function<void(LegendFailureAction)> act,
                                QWidget *parent)
{
    const AppLocalizations &l10n = currentLocalizations();
    const LegendFailureInfo info = LegendFailureInfo::of(l10n, problem);
    const auto &kit = ProjectColorsPalette::current();
    const auto &theme = appliedTheme().colors;
    auto *step = new QWidget(parent);
    step->setObjectName(u"legendFailureStep"_s);
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *content = new QHBoxLayout;
    content->setSpacing(0);
    auto *side = new QFrame(step);
    // With the 12 pixel margins this leaves 216 for the picture, so one of 1080x540 shows at
    // 216x108 when the height allows it.
    side->setFixedWidth(240);
    side->setAutoFillBackground(true);
    QPalette sideColors = side->palette();
    sideColors.setColor(QPalette::Window, theme.surfaceContainerLow);
    side->setPalette(sideColors);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(12, 12, 12, 12);
    sideLayout->addWidget(new LegendPicturePart(
        picture, QRectF(0, 0, 1, 1), PictureFit::Contain, Qt::AlignCenter, side));
    content->addWidget(side);
    auto *divider = new QFrame(step);
    divider->setFrameShape(QFrame::VLine);
    divider->setObjectName(u"divider"_s);
    content->addWidget(divider);

    // Only the details scroll. In a low window the picture and the buttons stay in view while long
    // explanations move.
    auto *scroll = new QScrollArea(step);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *details = new QVBoxLayout(page);
    details->setContentsMargins(24, 20, 24, 20);
    details->setSpacing(10);
    auto *badge = new QLabel(page);
    badge->setObjectName(u"legendFailureIcon"_s);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setAutoFillBackground(true);
    QPalette badgeColors = badge->palette();
    badgeColors.setColor(QPalette::Window,
                         info.warning ? kit.issueBackground : theme.surfaceContainerHighest);
    badge->setPalette(badgeColors);
    badge->setPixmap(iconPixmap(
        info.icon, info.warning ? kit.issue : theme.onSurface, 22, badge->devicePixelRatioF()));
    details->addWidget(badge);
    QLabel *title = text(info.title, TextRole::TitleMedium, Tone::Default, page);
    title->setObjectName(u"legendFailureTitle"_s);
    setFontWeight(title, 600);
    details->addWidget(title);
    details->addWidget(text(info.text, TextRole::BodyMedium, Tone::Default, page));
    for (const QString &check : info.checks) {
        // The check is escaped because it is joined to markup; a "<" or "&" in a translation would
        // otherwise be read as HTML. The non-breaking spaces keep the dot on the same line as the
        // first word.
        QLabel *bullet =
            text(u"<span style=\"color:%1\">●</span>&nbsp;&nbsp;"_s.arg(kit.issue.name())
                     + check.toHtmlEscaped(),
                 TextRole::BodyMedium,
                 Tone::Default,
                 page);
        // Forces rich text instead of relying on Qt to recognise the markup.
        bullet->setTextFormat(Qt::RichText);
        details->addWidget(bullet);
    }
    if (info.note) {
        QLabel *note = text(*info.note, TextRole::BodySmall, Tone::Muted, page);
        note->setObjectName(u"legendFailureNote"_s);
        note->setMargin(10);
        note->setAutoFillBackground(true);
        QPalette noteColors = note->palette();
        noteColors.setColor(QPalette::Window, theme.surfaceContainerLow);
        note->setPalette(noteColors);
        details->addWidget(note);
    }
    details->addStretch(1);
    scroll->setWidget(page);
    content->addWidget(scroll, 1);
    column->addLayout(content, 1);

    QList<QWidget *> buttons;
    // Runs backwards so that the first action comes last in the row, at the bar's end. With three
    // actions `i` takes 2, 1 and 0, and the one at 0 gets the primary style. An empty list skips
    // the loop and leaves a bar with no buttons.
    for (qsizetype i = info.actions.size(); i-- > 0;) {
        const LegendFailureAction action = info.actions[i];
        auto *button = new QPushButton(LegendFailureInfo::labelOf(l10n, action, problem), step);
        // The name carries the enum's number, so reordering the enumerators changes the names that
        // lookups or style rules would use.
        button->setObjectName(u"legendFailureAction%1"_s.arg(static_cast<int>(action)));
        setButtonVariant(button, i == 0 ? ButtonVariant::Primary : ButtonVariant::Outlined);
        // Both values are captured by copy, because the handler runs long after this function and
        // its loop variable are gone.
        QObject::connect(button, &QPushButton::clicked, button, [act, action] { act(action); });
        buttons.append(button);
    }
    column->addWidget(legendStepBar(nullptr, buttons, step));
    return step;
}

// The controller receives the editor's pointer during initialisation, so `m_editor` must stay
// declared before `m_controller` in the class. The child widgets are parented to the step and are
// freed with it.
LegendCropStep::LegendCropStep(const QString &file,
                               std::function<void()> retake,
                               std::function<void(QImage)> read,
                               QWidget *parent)
    : QWidget(parent)
    , m_retake(std::move(retake))
    , m_read(std::move(read))
    , m_editor(new CropEditor(legendCropSettings(), this))
    , m_controller(new LegendCropController(m_editor, this))
    , m_turn(new QToolButton(this))
    , m_another(new QPushButton(this))
    , m_readButton(new QPushButton(this))
{
    setObjectName(u"legendCropStep"_s);
    m_editor->setObjectName(u"legendCropEditor"_s);
    m_turn->setObjectName(u"legendTurn"_s);
    m_another->setObjectName(u"legendChooseAnother"_s);
    m_readButton->setObjectName(u"legendReadColors"_s);
    const AppLocalizations &l10n = currentLocalizations();
    QImageReader reader(file);
    // Applies the orientation stored in the file, so a phone photo appears upright. It has to be
    // set before `read`.
    reader.setAutoTransform(true);
    // The limit is in megabytes and static in Qt, so it applies to later image reads in the whole
    // process too. At four bytes a pixel, a 12000x9000 picture needs about 412 and fits.
    reader.setAllocationLimit(1024);
    // A file that can't be decoded gives a null image, which is passed to the editor as it is.
    m_editor->setImage(reader.read());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *area = new QFrame(this);
    area->setAutoFillBackground(true);
    QPalette colors = area->palette();
    colors.setColor(QPalette::Window, LegendScanColors::current().photoBackdrop);
    area->setPalette(colors);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 10);
    areaLayout->setSpacing(6);
    areaLayout->addWidget(m_editor, 1);
    auto *hint = new QLabel(l10n.legendScanCropHint(), area);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    setTextRole(hint, TextRole::BodySmall);
    QPalette hintColors = hint->palette();
    hintColors.setColor(QPalette::WindowText, LegendScanColors::current().cropHint);
    hint->setPalette(hintColors);
    // Leaves room for two lines and 2 spare pixels, such as 34 for a line spacing of 16, so the
    // hint can't take height from the editor.
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 2);
    areaLayout->addWidget(hint);
    column->addWidget(area, 1);

    setThemedIcon(m_turn, u"rotate_right"_s, Tone::Default, 20);
    m_turn->setToolTip(l10n.legendScanTurn());
    // The button shows an icon without text, so screen readers need this name.
    m_turn->setAccessibleName(l10n.legendScanTurn());
    m_another->setText(l10n.legendScanChooseAnother());
    setButtonVariant(m_another, ButtonVariant::Outlined);
    m_readButton->setText(l10n.legendScanReadColors());
    setButtonVariant(m_readButton, ButtonVariant::Primary);
    column->addWidget(legendStepBar(m_turn, {m_another, m_readButton}, this));

    connect(m_turn, &QToolButton::clicked, m_controller, &LegendCropController::turn);
    connect(m_another, &QPushButton::clicked, this, [this] { m_retake(); });
    connect(m_readButton, &QPushButton::clicked, this, [this] {
        const QPointer<LegendCropStep> self(this);
        // The lambda captures nothing and takes the pointer as a parameter. A coroutine copies its
        // parameters into its frame, while captures would stay in the lambda object, which is gone
        // once the click handler returns and the cut is still running.
        const auto run = [](QPointer<LegendCropStep> step) -> QCoro::Task<> {
            // The step can be destroyed during this wait, so the guarded pointer is checked again
            // before `m_read` is used. An empty result means there is no picture to hand over, and
            // nothing is called.
            const std::optional<QImage> cut = co_await step->m_controller->cut();
            // a step that went away lets its picture go with this frame
            if (step && cut)
                step->m_read(*cut);
        };
        // Nothing waits for the task, so the click returns at once and the window stays responsive
        // during the cut.
        fireAndForget(run(self), u"legend crop"_s);
    });
    // The controller's signal drives the button state; the direct call after it sets the state
    // before the first signal.
    connect(m_controller, &LegendCropController::changed, this, &LegendCropStep::render);
    render();
}

// Disabling the buttons is what prevents a second cut, a turn or a change of file while one cut is
// running, since the click handlers don't check for it themselves. They are enabled again when
// `changed` arrives with no cut in progress.
void LegendCropStep::render()
{
    const bool idle = !m_controller->isCutting();
    m_turn->setEnabled(idle);
    m_another->setEnabled(idle);
    m_readButton->setEnabled(idle);
}

} // namespace dazz
