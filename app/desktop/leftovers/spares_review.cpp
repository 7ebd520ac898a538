/*
 * Offers to move bags recorded under one drill type to the kit's own type, colour by colour. A tap
 * on the banner starts openSparesReview, which shows the page in a dialog and waits until its
 * route closes. Rows hold no decision of their own: a click emits toggled, the page flips the id
 * in m_ticked, and renderButtons writes the ticks back and works out the bag total again. A
 * finished move hands its result to the opener through a callback, and the opener then shows the
 * message with Undo. Page and opener are watched through QPointer, since either can be deleted
 * during a wait.
 */
#include "desktop/leftovers/spares_review.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/leftovers/leftovers_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_colour_labels.h"
#include "models/rounding.h"
#include "overlays/desktop_overlays.h"
#include "overlays/snack_bar.h"
#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/elided_label.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr std::chrono::milliseconds kSparesReviewUndoShown{6000};

// Lets the banner and the rows answer the keyboard as buttons do. Return is the main key and Enter
// the keypad's, which Qt reports separately.
bool isPress(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
           || event->key() == Qt::Key_Enter;
}

// Takes the undo by value so that the coroutine frame owns it: the message action that started it
// may be gone while the undo still waits. An Error is logged and goes no further.
QCoro::Task<> runUndo(ColourUndo undo)
{
    try {
        co_await undo();
    } catch (const Error &e) {
        logger().error(u"spares move undo failed: "_s + e.toString());
    }
}

} // namespace

// Leaves icon and texts empty: render fills them, and it first runs on setReview or on a language
// change.
SparesReviewBanner::SparesReviewBanner(LocaleService &locale,
                                       std::function<void()> tap,
                                       QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
    , m_tap(std::move(tap))
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
    , m_action(new QLabel(this))
{
    setObjectName(u"sparesReviewBanner"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_text->setWordWrap(true);
    setTone(m_action, Tone::Primary);
    setFontWeight(m_action, 600);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_action);
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
}

void SparesReviewBanner::setReview(const SparesReview &review)
{
    m_review = review;
    render();
}

// The pixmap has its colour and screen scale baked in, so it is made again on each call. Before a
// review is set, the message stays empty while the icon and the action already show.
void SparesReviewBanner::render()
{
    const AppLocalizations &l10n = m_locale.localizations();
    m_icon->setPixmap(iconPixmap(u"info"_s, toneColor(Tone::Primary), 20, devicePixelRatioF()));
    if (m_review) {
        m_text->setText(l10n.sparesOnlyUnderType(
            int(m_review->colors.size()),
            FilterLocalizations::drillTypeTitle(l10n, m_review->drillType)));
    }
    m_action->setText(l10n.review());
    setAccessibleName(m_text->text() + u' ' + m_action->text());
}

// Qt sends the release to the widget that was pressed even when the pointer has left it, so the
// rect check lets the user back out by dragging off. Calling an empty std::function would throw,
// hence the m_tap test.
void SparesReviewBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
        m_tap();
}

// Other keys go to the base class, which ignores them, so a parent widget can still react to them.
void SparesReviewBanner::keyPressEvent(QKeyEvent *event)
{
    if (isPress(event) && m_tap) {
        m_tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SparesReviewBanner::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = appliedTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = c.primary;
    tint.setAlphaF(0.10F);
    painter.setPen(hasFocus() ? QPen(c.primary, 1.5) : Qt::NoPen);
    painter.setBrush(tint);
    // The pen is centred on the outline, so the inset keeps most of the focus ring inside the
    // widget: a 100 by 40 banner draws a 99 by 39 shape starting at 0.5, 0.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

SparesReviewRow::SparesReviewRow(const ProjectColor &color, QWidget *parent)
    : QWidget(parent)
    , m_check(new QCheckBox(this))
    , m_from(new QLabel(this))
    , m_to(new QLabel(this))
{
    setObjectName(u"reviewRow:"_s + color.item.colorId);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // the row takes the click: the box only shows the state
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps one Tab stop per colour: the row takes the focus and the keys, the box neither.
    m_check->setFocusPolicy(Qt::NoFocus);
    auto *code = new ElidedLabel(this);
    code->setText(color.displayCode());
    setFontWeight(code, 600);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(code);
    const QString name = color.item.colorName.value_or(QString());
    if (!name.isEmpty()) {
        auto *nameLabel = new ElidedLabel(this);
        nameLabel->setText(name);
        setTone(nameLabel, Tone::Muted);
        names->addWidget(nameLabel);
    }
    setTone(m_to, Tone::Primary);
    setFontWeight(m_to, 600);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(10);
    row->addWidget(m_check);
    row->addWidget(new ColourSwatch(color.item.color, 28, this));
    row->addLayout(names, 1);
    row->addWidget(m_from);
    row->addWidget(m_to);
}

// Called by the page with the state from m_ticked. It does not emit the row's toggled signal, so
// writing the state back starts no loop. The description carries the state because the focus is on
// the row, not on the box.
void SparesReviewRow::setTicked(bool ticked)
{
    m_check->setChecked(ticked);
    setAccessibleDescription(ticked ? u"checked"_s : u"unchecked"_s);
}

bool SparesReviewRow::isTicked() const
{
    return m_check->isChecked();
}

void SparesReviewRow::setTexts(const QString &otherType, double bags, const QString &kitType)
{
    m_from->setText(otherType + u' ' + formattedBags(bags) + u"  →"_s);
    m_to->setText(kitType);
    setAccessibleName(m_from->text() + u' ' + kitType);
}

void SparesReviewRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toggled();
}

void SparesReviewRow::keyPressEvent(QKeyEvent *event)
{
    if (isPress(event)) {
        Q_EMIT toggled();
        return;
    }
    QWidget::keyPressEvent(event);
}

// m_kitType is read through the member m_controller, because the parameter has been moved from by
// then and is empty. This relies on the header declaring m_controller before m_kitType, as members
// are initialised in that order.
ProjectSparesReviewPage::ProjectSparesReviewPage(
    std::shared_ptr<ProjectColorsController> controller,
    SparesReview review,
    LocaleService &locale,
    std::function<void(const SparesMoved &)> moved,
    QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_review(std::move(review))
    , m_locale(locale)
    , m_moved(std::move(moved))
    , m_kitType(m_controller->state().project.drillType())
    , m_change(new QPushButton(this))
    , m_keep(new QPushButton(this))
{
    setObjectName(u"sparesReviewPage"_s);
    m_change->setObjectName(u"changeSpares"_s);
    m_keep->setObjectName(u"keepSpares"_s);
    setButtonVariant(m_change, ButtonVariant::Primary);
    setButtonVariant(m_keep, ButtonVariant::Text);
    const AppLocalizations &l10n = m_locale.localizations();
    const QString kitType = FilterLocalizations::drillTypeTitle(l10n, m_kitType);
    const QString otherType = FilterLocalizations::drillTypeTitle(l10n, m_review.drillType);

    auto *bar = new ColoursPageBar(this);
    bar->setTexts(l10n, l10n.sparesUnderTypeTitle(otherType), m_controller->state().project);
    connect(bar->closeButton(), &QToolButton::clicked, this, [this] { popRoute(this); });
    auto *question = new QLabel(l10n.sparesReviewQuestion(kitType), this);
    question->setObjectName(u"reviewQuestion"_s);
    setTextRole(question, TextRole::TitleSmall);
    setFontWeight(question, 600);
    auto *advice = new QLabel(l10n.sparesOnlyUnderType(int(m_review.colors.size()), otherType)
                                  + u' ' + l10n.sparesReviewAdvice(kitType),
                              this);
    advice->setWordWrap(true);
    setTone(advice, Tone::Muted);
    auto *note = new QLabel(l10n.sparesReviewNote(otherType), this);
    note->setWordWrap(true);
    setTone(note, Tone::Muted);
    setTextRole(note, TextRole::BodySmall);
    for (QLabel *label : {question, advice, note})
        label->setContentsMargins(20, 4, 20, 4);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    for (const ProjectColor &color : m_review.colors) {
        auto *row = new SparesReviewRow(color, list);
        row->setTexts(otherType, m_review.bagsOf(color), kitType);
        const QString id = color.item.colorId;
        connect(row, &SparesReviewRow::toggled, this, [this, id] { toggle(id); });
        rows->addWidget(row);
        m_rows.append({id, row});
        m_ticked.insert(id); // everything starts ticked
    }
    // Placed inside the scrolled list, the note follows the last row. The stretch below takes the
    // spare height, so the rows of a short list stay together at the top.
    rows->addWidget(note);
    rows->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from row to row, and the list scrolls to each one
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(list);

    auto *bottom = new QWidget(this);
    bottom->setProperty("editorTint", true);
    bottom->setAttribute(Qt::WA_StyledBackground);
    auto *buttons = new QVBoxLayout(bottom);
    buttons->setContentsMargins(20, 12, 20, 12);
    buttons->setSpacing(6);
    buttons->addWidget(m_change);
    buttons->addWidget(m_keep, 0, Qt::AlignHCenter);
    m_keep->setText(l10n.keepUnderType(otherType));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(bar);
    column->addWidget(question);
    column->addWidget(advice);
    column->addWidget(scroll, 1);
    column->addWidget(bottom);
    connect(m_change, &QPushButton::clicked, this, [this] { change(); });
    connect(m_keep, &QPushButton::clicked, this, [this] { keep(); });
    // Has to come after the loop, since it reads m_rows and m_ticked to tick the boxes and to give
    // the change button its first text.
    renderButtons();
}

SparesReviewRow *ProjectSparesReviewPage::row(const QString &colorId) const
{
    for (const auto &[id, row] : m_rows) {
        if (id == colorId)
            return row;
    }
    return nullptr;
}

double ProjectSparesReviewPage::tickedBags() const
{
    double sum = 0;
    for (const ProjectColor &color : m_review.colors) {
        if (m_ticked.contains(color.item.colorId))
            sum += m_review.bagsOf(color);
    }
    return truncatedDouble(sum, 1);
}

void ProjectSparesReviewPage::toggle(const QString &colorId)
{
    // QSet::remove returns false when the id was absent, so one call both tests and unticks.
    if (!m_ticked.remove(colorId))
        m_ticked.insert(colorId);
    renderButtons();
}

void ProjectSparesReviewPage::renderButtons()
{
    const AppLocalizations &l10n = m_locale.localizations();
    for (const auto &[id, row] : m_rows)
        row->setTicked(m_ticked.contains(id));
    const double bags = tickedBags();
    m_change->setText(l10n.changeBagsToType(bagsAmountLabel(l10n, bags),
                                            FilterLocalizations::drillTypeTitle(l10n, m_kitType)));
    m_change->setEnabled(bags > 0 && !m_moving);
}

// Repeats the button's own enabled test, because this method is public and can be called without a
// click. move sets m_moving before its first wait, so a second call during the move does nothing.
void ProjectSparesReviewPage::change()
{
    if (!m_moving && tickedBags() > 0)
        fireAndForget(move(), u"spares review move"_s);
}

QCoro::Task<> ProjectSparesReviewPage::move()
{
    // These locals live in the coroutine frame, so the controller stays alive even if the page is
    // deleted during the wait; a null self then means that no member may be touched. m_moving is
    // not cleared, because the page closes after success and failure alike.
    QPointer<ProjectSparesReviewPage> self(this);
    std::shared_ptr<ProjectColorsController> controller = m_controller;
    std::function<void(const SparesMoved &)> moved = m_moved;
    m_moving = true;
    renderButtons();
    std::optional<SparesMoved> result;
    try {
        result = co_await controller->moveSparesOfColors(m_ticked, m_review.drillType);
    } catch (const Error &e) {
        logger().error(u"spares move failed: "_s + e.toString());
    }
    if (!self)
        co_return;
    // The result is empty after an Error or when the controller returned none. The callback runs
    // before popRoute, because the opener reads the result once the route has closed.
    if (result && moved)
        moved(*result);
    popRoute(this);
}

void ProjectSparesReviewPage::keep()
{
    m_controller->keepReviewedSpares();
    popRoute(this);
}

QCoro::Task<> openSparesReview(QWidget *from,
                               std::shared_ptr<ProjectColorsController> controller,
                               SparesReview review,
                               LocaleService &locale)
{
    QPointer<QWidget> opener(from);
    // A shared slot for the result: the page's callback and this coroutine each hold it, so
    // neither depends on the other's lifetime. If it is still empty after the wait, nothing was
    // reported as moved and no message is shown.
    auto moved = std::make_shared<std::optional<SparesMoved>>();
    OverlayRoute *route = openDesktopPageDialog(
        from,
        [&] {
            return new ProjectSparesReviewPage(
                controller, review, locale, [moved](const SparesMoved &m) { *moved = m; });
        },
        u"Spares Review"_s);
    co_await resultOf<bool>(route);
    if (!*moved || !opener)
        co_return;
    const AppLocalizations &l10n = locale.localizations();
    const QString kitType =
        FilterLocalizations::drillTypeTitle(l10n, controller->state().project.drillType());
    if (SnackBarHost *host = SnackBarHost::nearest(opener))
        host->hideMessage();
    // The action gets a copy of its own, because the message stays up after this coroutine and its
    // frame are gone.
    ColourUndo undo = (*moved)->undo;
    showSnackBar(
        opener,
        l10n.sparesMoved(bagsAmountLabel(l10n, (*moved)->bags), kitType),
        SnackBarAction{l10n.undo(), [undo] { fireAndForget(runUndo(undo), u"spares undo"_s); }},
        kSparesReviewUndoShown);
}

SparesReviewBanner *
sparesReviewBannerFor(QWidget *page,
                      const std::shared_ptr<ProjectColorsController> &controller,
                      LocaleService &locale)
{
    std::weak_ptr<ProjectColorsController> held = controller;
    // The raw page pointer is enough, since the banner is the page's child and is deleted with it.
    // The banner comes back without a review, so the caller has to call setReview to give it a
    // message. A tap does nothing once the controller is gone or its state has no review.
    return new SparesReviewBanner(
        locale,
        [page, held, &locale] {
            const std::shared_ptr<ProjectColorsController> colors = held.lock();
            if (!colors)
                return;
            if (const auto &review = colors->state().review)
                fireAndForget(openSparesReview(page, colors, *review, locale), u"spares review"_s);
        },
        page);
}

} // namespace dazz
