/*
 * Shows the yearly recap in two places that share one RecapCardController: a clickable card and
 * the preview sheet it opens. Neither widget keeps recap state of its own: the switches write to
 * the controller, whose changed signal re-runs render() in both. Locale changes take the same
 * route, and theme changes reach render() through changeEvent(). The card also paints hover, press
 * and focus feedback over its base class's painting. The controller and the locale service are not
 * owned here and have to outlive both widgets.
 */
#include "desktop/stats/desktop_recap_card.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "desktop/stats/recap_card_controller.h"
#include "desktop/stats/recap_mini_mosaic.h"
#include "desktop/stats/recap_style.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "styles/icons.h"
#include "styles/stats_look.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/switch_row.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The recap is drawn on a canvas of 1080 by 1350 units, which gives 0.8; paintEvent() scales by
// the same two numbers.
constexpr double kPictureRatio = 1080.0 / 1350.0;
constexpr int kFrameRadius = 10;
constexpr QSize kPreviewSize{520, 800};

// Turns the sheet's task into one without a result, dropping the answer, so that it can be passed
// to fireAndForget(). The task is taken by value and so lives in the coroutine's own frame until
// the sheet closes.
QCoro::Task<> untilClosed(QCoro::Task<std::optional<bool>> shown)
{
    co_await std::move(shown);
}

} // namespace

RecapPictureView::RecapPictureView(RecapCardController &controller,
                                   const LocaleService &locale,
                                   QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_locale(locale)
    , m_spinner(new DesktopButtonSpinner(this))
{
    setObjectName(u"recapPicture"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(120, 150);
}

// Tries the full height first and falls back to the full width when that would be too wide. A view
// of 520 by 500 gives 400 by 500 at x 60; a view of 300 by 500 would also need 400, so it gives
// 300 by 375 at y 62.
QRect RecapPictureView::frame() const
{
    const int available = height();
    int h = available;
    int w = int(h * kPictureRatio);
    if (w > width()) {
        w = width();
        h = int(w / kPictureRatio);
    }
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

// The spinner is in no layout, so it is centred on the frame by hand after each resize.
void RecapPictureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect box = frame();
    m_spinner->move(box.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
}

void RecapPictureView::paintEvent(QPaintEvent *)
{
    const StatsLook look = StatsLook::computer();
    // The half-pixel inset puts the 1-px outline on whole pixels and keeps it inside the frame.
    const QRectF box = QRectF(frame()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rounded;
    rounded.addRoundedRect(box, kFrameRadius, kFrameRadius);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The saved state is restored before the outline is drawn; otherwise the clip would cut the
    // line in half and the scale would shrink it.
    painter.save();
    painter.setClipPath(rounded);
    painter.fillRect(box, QColor::fromRgba(kRecapBackground));
    // The spinner's visibility is settled while painting, so an update() is enough to swap it for
    // the picture once the covers are ready.
    m_spinner->setVisible(!m_controller.coversReady());
    if (m_controller.coversReady()) {
        // the picture's own painting, scaled: the preview shows what the PNG will hold
        painter.translate(box.topLeft());
        // Maps canvas units to the frame: a frame of 400 by 500 leaves a box of 399 by 499 after
        // the inset, so both factors are about 0.37.
        painter.scale(box.width() / 1080.0, box.height() / 1350.0);
        m_controller.card(m_locale.localizations()).paint(painter);
    }
    painter.restore();
    painter.setPen(QPen(look.outline.value_or(look.line), 1));
    painter.drawPath(rounded);
}

DesktopRecapPreview::DesktopRecapPreview(RecapCardController &controller,
                                         RecapActionServices services,
                                         QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_services(services)
    , m_actions(new RecapActions(controller, services, this))
    , m_title(new QLabel(this))
    , m_close(new QToolButton(this))
    , m_picture(new RecapPictureView(controller, *services.locale, this))
    , m_covers(new SwitchRow(this))
    , m_hours(new SwitchRow(this))
    , m_note(new QLabel(this))
{
    setObjectName(u"recapPreview"_s);
    m_title->setObjectName(u"recapPreviewTitle"_s);
    setFontWeight(m_title, 600);
    m_close->setObjectName(u"recapPreviewClose"_s);
    m_close->setAutoRaise(true);
    m_close->setIconSize(QSize(18, 18));
    m_close->setCursor(Qt::PointingHandCursor);
    m_covers->setObjectName(u"recapShowCovers"_s);
    m_hours->setObjectName(u"recapShowHours"_s);
    m_note->setObjectName(u"recapNoMoney"_s);
    m_note->setWordWrap(true);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"recapPreviewBar"_s);
    setSurface(bar, u"toolbar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(18, 10, 10, 10);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(m_close);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 20);
    body->setSpacing(0);
    body->addWidget(m_picture, 1);
    body->addSpacing(12);
    body->addWidget(m_covers);
    body->addWidget(m_hours);
    body->addSpacing(4);
    body->addWidget(m_note);
    body->addSpacing(16);
    body->addWidget(m_actions->buttons());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);

    connect(m_close, &QToolButton::clicked, this, [this] { popRoute(this); });
    // render() sets the switch from the controller, which can bring the signal back here. The
    // comparison ends that round trip, as the value is then already the controller's; the hours
    // switch does the same.
    connect(m_covers, &SwitchRow::toggled, this, [this](bool on) {
        if (on != m_controller.showCovers())
            m_controller.setShowCovers(on);
    });
    connect(m_hours, &SwitchRow::toggled, this, [this](bool on) {
        if (on != m_controller.showHours())
            m_controller.setShowHours(on);
    });
    connect(&m_controller, &RecapCardController::changed, this, [this] { render(); });
    connect(m_services.locale, &LocaleService::changed, this, [this] { render(); });
    render();
    // Started last, when the connections exist and the first render is done, so a change reported
    // during the load is not missed.
    fireAndForget(m_controller.loadCovers(), u"loading the recap covers"_s);
}

void DesktopRecapPreview::render()
{
    const AppLocalizations &l10n = m_services.locale->localizations();
    m_title->setText(l10n.statsRecapBannerTitle(QString::number(m_controller.recap().year)));
    m_close->setIcon(icon(u"close"_s, Tone::Muted, 18));
    m_close->setToolTip(l10n.close());
    m_close->setAccessibleName(l10n.close());
    m_covers->setText(l10n.statsRecapShowCovers());
    m_covers->setChecked(m_controller.showCovers());
    // A switch the controller does not offer is hidden, while its checked state is still kept in
    // step.
    m_covers->setVisible(m_controller.offersCovers());
    m_hours->setText(l10n.statsRecapShowHours());
    m_hours->setChecked(m_controller.showHours());
    m_hours->setVisible(m_controller.offersHours());
    m_note->setText(l10n.statsRecapNoMoney());
    const StatsLook look = StatsLook::computer();
    // Only the text colour is replaced; the other colours of each row's palette are carried over.
    for (SwitchRow *row : {m_covers, m_hours}) {
        QPalette colours = row->palette();
        colours.setColor(QPalette::WindowText, look.text);
        row->setPalette(colours);
    }
    setStatsTextStyle(m_note, look.mutedText, 13);
    m_actions->render();
    // The picture view does not listen to the controller or the locale itself, so this is what
    // makes it repaint after either changes.
    m_picture->update();
}

// The render waits for the next turn of the event loop, because it sets palettes and styles itself
// and should not do so in the middle of a style change. With `this` as the timer's context, the
// call is dropped if the preview is destroyed first.
void DesktopRecapPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // a new app theme: the look's colours follow it
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, [this] { render(); });
}

DesktopRecapCard::DesktopRecapCard(RecapCardController &controller,
                                   RecapActionServices services,
                                   QWidget *parent)
    : StatsCard(parent)
    , m_controller(controller)
    , m_services(services)
    , m_actions(new RecapActions(controller, services, this))
    , m_title(statsLabel(u"recapCardTitle"_s, this))
    , m_text(statsLabel(u"recapCardText"_s, this))
    , m_wash(new QVariantAnimation(this))
{
    // Both ends start at 0, so the card has no wash until feedback() sets a target. Each step of
    // the 200 ms run repaints the card.
    m_wash->setDuration(200);
    m_wash->setStartValue(0.0);
    m_wash->setEndValue(0.0);
    connect(m_wash, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setObjectName(u"desktopRecapCard"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // the preview opens from the keyboard too; Tab reaches the card before its buttons
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new RecapMiniMosaic(46, this), 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(2);
    words->addWidget(m_title);
    words->addWidget(m_text);
    words->addStretch(1);
    row->addLayout(words, 1);
    body()->setSpacing(0);
    body()->addLayout(row);
    // The stretch takes up spare height, so the buttons stay at the bottom when the card is made
    // as tall as its neighbours.
    body()->addStretch(1);
    body()->addSpacing(14);
    body()->addWidget(m_actions->buttons());
    connect(&m_controller, &RecapCardController::changed, this, [this] { render(); });
    connect(m_services.locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

// Safe to repeat: it sets look, texts and styles on existing widgets. It must run after each
// change of controller, locale or theme, since none of these values is read again elsewhere except
// the look, which paintEvent() fetches anew.
void DesktopRecapCard::render()
{
    const StatsLook look = StatsLook::computer();
    setLook(look);
    const AppLocalizations &l10n = m_services.locale->localizations();
    m_title->setText(l10n.statsRecapBannerTitle(QString::number(m_controller.recap().year)));
    setStatsTextStyle(m_title, look.text, 15, 600);
    m_text->setText(l10n.statsRecapBannerTextComputer());
    setStatsTextStyle(m_text, look.mutedText, 13);
    m_actions->render();
    update();
}

// Each call builds a new preview over the same controller, so a switch changed there also reaches
// this card and is still set when the preview is next opened.
void DesktopRecapCard::openPreview()
{
    auto *preview = new DesktopRecapPreview(m_controller, m_services);
    fireAndForget(untilClosed(showDesktopPageSheet<bool>(
                      this, kPreviewSize, preview, u"Stats Recap Preview"_s)),
                  u"showing the recap preview"_s);
}

// Deferred to the event loop for the same reason as in the preview.
void DesktopRecapCard::changeEvent(QEvent *event)
{
    StatsCard::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, [this] { render(); });
}

void DesktopRecapCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    feedback();
    StatsCard::enterEvent(event);
}

// The focus ring is painted from hasFocus(), so gaining or losing the focus has to ask for a
// repaint.
void DesktopRecapCard::focusInEvent(QFocusEvent *event)
{
    StatsCard::focusInEvent(event);
    update();
}

void DesktopRecapCard::focusOutEvent(QFocusEvent *event)
{
    StatsCard::focusOutEvent(event);
    update();
}

// Accepting the event keeps these keys from travelling on to the parent. Other keys go to the base
// class.
void DesktopRecapCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space) {
        event->accept();
        openPreview();
        return;
    }
    StatsCard::keyPressEvent(event);
}

// The press is cleared too, so the wash fades to 0 and a later release does not count as a click.
void DesktopRecapCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    feedback();
    StatsCard::leaveEvent(event);
}

// Only the left button arms a click; other buttons leave the wash as it is.
void DesktopRecapCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        feedback();
    }
    StatsCard::mousePressEvent(event);
}

// A click needs a left press that began on the card and a release inside it, so dragging off the
// card cancels. The answer is worked out before m_pressed is reset, as it depends on it.
void DesktopRecapCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    m_pressed = false;
    feedback();
    if (click)
        openPreview();
    StatsCard::mouseReleaseEvent(event);
}

// A press outranks hovering, so releasing over the card goes from 0.10 back to 0.05. The new run
// starts at the current strength, not at the old start: a pointer that leaves when the wash has
// reached 0.03 makes it fade from 0.03 to 0 without a jump.
void DesktopRecapCard::feedback()
{
    const double target = m_pressed ? 0.10 : m_hovered ? 0.05 : 0.0;
    m_wash->stop();
    m_wash->setStartValue(m_wash->currentValue().isValid() ? m_wash->currentValue().toDouble()
                                                           : 0.0);
    m_wash->setEndValue(target);
    m_wash->start();
}

void DesktopRecapCard::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the wash and the ring lie on top of the card's fill.
    // Child widgets are painted later and stay above both.
    StatsCard::paintEvent(event);
    const double strength = m_wash->currentValue().toDouble();
    const bool ringed = hasFocus();
    if (strength <= 0 && !ringed)
        return;
    const StatsLook look = StatsLook::computer();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (strength > 0) {
        // hover and press feedback over the card's fill, in its text colour
        QColor wash = look.text;
        wash.setAlphaF(strength);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, wash);
    }
    if (ringed) {
        // the keyboard's place: the card has no outline of its own to change
        painter.setPen(QPen(look.accent, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2-px pen reaches 1 px to each side of its path, so the inset of 1 keeps the whole ring
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7.5, 7.5);
    }
}

} // namespace dazz
