/*
 * Asks a two-way question in a modal frame and turns the way it closes into an optional enum
 * value. showOlderKitsDialog builds the dialog, pushes it as a route and waits; a choice button
 * pops that route with the string "keep" or "follow", which the coroutine maps back to
 * OlderKitsChoice, while Cancel pops it without a value. The frame paints its own rounded surface
 * and puts its content in a scroll area that must stay transparent. Texts are set again when the
 * locale changes, and the choice colours when the palette does.
 */
#include "desktop/settings/older_kits_dialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/settings/settings_controls.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "styles/settings_colors.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Used as the width in sizeHint, where the wrapped height is measured, and as the width bound
// given to the route; the two must agree or the height would be measured for another width.
constexpr int kMaxWidth = 400;
constexpr int kWindowInset = 24;
constexpr int kRadius = 20;

// A large two-line choice: the title in 16 px bold and a 13-px note 2 px below it, on a
// 14-px rounded surface that is filled, outlined, or both. Grows with its wrapped texts.
class ChoiceButton final : public PressableButton
{
public:
    ChoiceButton(const QString &objectName, QWidget *parent)
        : PressableButton(parent)
        , m_title(new QLabel(this))
        , m_note(new QLabel(this))
    {
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(60);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        // The labels let the mouse through, so hover and presses belong to the button and not to a
        // child lying over it.
        for (QLabel *label : {m_title, m_note}) {
            label->setWordWrap(true);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_title->setObjectName(u"choiceTitle"_s);
        m_note->setObjectName(u"choiceNote"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 12, 18, 12);
        layout->setSpacing(2);
        // Equal stretches above and below keep the two texts centred when the button is taller
        // than they need.
        layout->addStretch(1);
        layout->addWidget(m_title);
        layout->addWidget(m_note);
        layout->addStretch(1);
    }

    // The button's own text is not painted, as paintEvent draws just the box, so setting it does
    // not show the title twice. The note reaches assistive tools as the description.
    void setTexts(const QString &title, const QString &note)
    {
        m_title->setText(title);
        m_note->setText(note);
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(note);
        updateGeometry();
    }

    // The note takes the text colour at 85 % opacity. It is written as HexArgb because plain
    // name() drops the alpha. A sheet equal to the current one is not set again, which spares the
    // label a restyle on each palette change.
    void setColors(const QColor &text, const QColor &fill, const QColor &border, qreal borderWidth)
    {
        m_fill = fill;
        m_border = border;
        m_borderWidth = borderWidth;
        QColor note = text;
        note.setAlphaF(0.85);
        const QString title = u"color: %1; font-size: 16px; font-weight: 700;"_s.arg(text.name());
        const QString noteCss = u"color: %1; font-size: 13px;"_s.arg(note.name(QColor::HexArgb));
        if (m_title->styleSheet() != title)
            m_title->setStyleSheet(title);
        if (m_note->styleSheet() != noteCss)
            m_note->setStyleSheet(noteCss);
        update();
    }

    QSize sizeHint() const override { return layout()->sizeHint().expandedTo({0, 60}); }

    // Zero width lets the column make the button narrower than its texts, which then wrap.
    QSize minimumSizeHint() const override { return {0, 60}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the box moves in by half the border: 1.5 px gives 0.75
        // px on each side, and the outline stays inside the widget.
        const qreal inset = m_borderWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QColor fill = m_fill;
        // lighter() with a factor under 100 darkens, so a filled button goes lighter on hover
        // (108) and darker when pressed (90). A transparent fill has no colour to shift and takes
        // a grey wash instead, alpha 24 on hover and 40 when pressed.
        if (underMouse() || isDown()) {
            // a little lighter or darker than the fill, so the hover shows on both
            fill = fill.alpha() == 0 ? QColor(128, 128, 128, isDown() ? 40 : 24)
                                     : fill.lighter(isDown() ? 90 : 108);
        }
        painter.setBrush(fill);
        // The focus outline replaces the border, so it also shows on a button whose border width
        // is 0.
        if (hasFocus())
            painter.setPen(QPen(appliedTheme().colors.primary, 2));
        else if (m_borderWidth > 0)
            painter.setPen(QPen(m_border, m_borderWidth));
        else
            painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, 14, 14);
    }

private:
    QLabel *m_title;
    QLabel *m_note;
    QColor m_fill = Qt::transparent;
    QColor m_border;
    qreal m_borderWidth = 0;
};

} // namespace

// The body starts without a parent; setWidget hands it to the scroll area, which then owns it with
// the labels and buttons inside.
OlderKitsDialog::OlderKitsDialog(int count, Currency previous, Currency next, QWidget *parent)
    : QFrame(parent)
    , m_count(count)
    , m_previous(std::move(previous))
    , m_next(std::move(next))
    , m_scroll(new QScrollArea(this))
    , m_body(new QWidget)
{
    setObjectName(u"olderKitsDialog"_s);
    m_title = new QLabel(m_body);
    m_title->setObjectName(u"olderKitsTitle"_s);
    setTextRole(m_title, TextRole::TitleLarge);
    m_title->setWordWrap(true);
    m_text = new QLabel(m_body);
    m_text->setObjectName(u"olderKitsText"_s);
    setTextRole(m_text, TextRole::BodyMedium);
    setTone(m_text, Tone::Muted);
    m_text->setWordWrap(true);
    m_keep = new ChoiceButton(u"keepButton"_s, m_body);
    m_follow = new ChoiceButton(u"followButton"_s, m_body);
    m_cancel = new QPushButton(m_body);
    m_cancel->setObjectName(u"cancelButton"_s);
    setButtonVariant(m_cancel, ButtonVariant::Text);
    auto *cancelRow = new QHBoxLayout;
    cancelRow->addStretch(1);
    cancelRow->addWidget(m_cancel);

    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(10);
    column->addWidget(m_text);
    column->addSpacing(20);
    column->addWidget(m_keep);
    column->addSpacing(10);
    column->addWidget(m_follow);
    column->addSpacing(12);
    column->addLayout(cancelRow);

    m_scroll->setWidget(m_body);
    // The body follows the viewport's width, so long texts wrap and only the height can overflow
    // into scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the body's background filling on; a filled body would
    // cover the rounded surface painted by the frame.
    m_body->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // These strings are the route's result and must match the ones compared in
    // showOlderKitsDialog; one that matches neither would count as no choice.
    const auto choose = [this](OlderKitsChoice choice) {
        popRoute(this, choice == OlderKitsChoice::Keep ? u"keep"_s : u"follow"_s);
    };
    connect(m_keep, &QAbstractButton::clicked, this, [choose] { choose(OlderKitsChoice::Keep); });
    connect(
        m_follow, &QAbstractButton::clicked, this, [choose] { choose(OlderKitsChoice::Follow); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { popRoute(this); });
    connect(&currentLocaleService(), &LocaleService::changed, this, [this] { retranslate(); });
    retranslate();
    applyColors();
}

void OlderKitsDialog::retranslate()
{
    const AppLocalizations &l10n = currentLocalizations();
    m_title->setText(l10n.olderKitsTitle(m_count));
    m_text->setText(l10n.olderKitsText(m_count, m_previous.name(), m_next.name()));
    // The members are plain QAbstractButton pointers because ChoiceButton is local to this file.
    // The casts hold as long as the constructor creates both as ChoiceButton.
    static_cast<ChoiceButton *>(m_keep)->setTexts(l10n.olderKitsKeep(m_count, m_previous.name()),
                                                  l10n.olderKitsKeepNote(m_next.name()));
    static_cast<ChoiceButton *>(m_follow)->setTexts(l10n.olderKitsFollow(m_count, m_next.name()),
                                                    l10n.olderKitsFollowNote());
    m_cancel->setText(l10n.cancel());
    // New texts can wrap to another height, so the route lays out again. The constructor also
    // calls this method, before the dialog has been pushed, hence the check.
    if (OverlayRoute *route = OverlayRoute::of(this))
        route->relayout();
}

// Wrapped labels have no fixed height, so the layout is asked how tall it gets at 400 px; the
// body's own hint is the fallback for a layout without height-for-width.
QSize OlderKitsDialog::sizeHint() const
{
    // the whole content when the window has room for it; the route bounds it to the window
    const int height = m_body->layout()->hasHeightForWidth()
                           ? m_body->layout()->heightForWidth(kMaxWidth)
                           : m_body->sizeHint().height();
    return {kMaxWidth, height};
}

void OlderKitsDialog::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.colors.outlineVariant, 1));
    painter.setBrush(theme.colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// The buttons store the colours they are given, so a new palette has to hand them over again. The
// frame itself reads the theme while painting.
void OlderKitsDialog::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void OlderKitsDialog::applyColors()
{
    const AppTheme &theme = appliedTheme();
    const OlderKitsColors colors = olderKitsColors(theme.colors.brightness);
    // Keep is filled without an outline: at width 0 the border colour is not drawn. Follow is the
    // reverse, transparent with a 1.5-px outline.
    static_cast<ChoiceButton *>(m_keep)->setColors(
        colors.keepText, colors.keepFill, colors.keepFill, 0);
    static_cast<ChoiceButton *>(m_follow)->setColors(
        theme.colors.onSurface, Qt::transparent, colors.followBorder, 1.5);
}

// Without a widget or a root layer it completes at once with none, which the caller cannot tell
// from Cancel. `from` is used only before the wait, so it need not outlive the dialog.
QCoro::Task<std::optional<OlderKitsChoice>>
showOlderKitsDialog(QWidget *from, int count, Currency previous, Currency next)
{
    OverlayLayer *layer = from ? OverlayLayer::root(from) : nullptr;
    if (!layer)
        co_return std::nullopt;
    auto *dialog = new OlderKitsDialog(count, std::move(previous), std::move(next));
    // The height is left unbounded here; in a low window the scroll area takes up what does not
    // fit.
    OverlayRoute *route = pushDialogOverlay(*layer,
                                            QString::fromLatin1(kOlderKitsRouteName),
                                            BarrierRule::Dismiss,
                                            dialog,
                                            QSize(kMaxWidth, QWIDGETSIZE_MAX),
                                            kWindowInset);
    const auto answer = co_await resultOf<QString>(route);
    if (answer == u"keep"_s)
        co_return OlderKitsChoice::Keep;
    if (answer == u"follow"_s)
        co_return OlderKitsChoice::Follow;
    co_return std::nullopt;
}

} // namespace dazz
