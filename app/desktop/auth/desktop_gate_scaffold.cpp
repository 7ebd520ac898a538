#include "desktop/auth/desktop_gate_scaffold.h"

#include <algorithm>
#include <optional>

#include <QEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kCardPadding = 28;
constexpr int kCardSpacing = 14;
constexpr int kOuterMargin = 32;
// what is left of the outer margin beside the column in a window narrower than it wants
constexpr int kNarrowMargin = 12;
// the column narrows down to this in a phone-wide window before the window scrolls sideways
constexpr int kMinColumnWidth = 320;

// Places the gate's column: its fixed width, the height its wrapped texts need at that width,
// centred in the window when it fits. Layouts give an aligned child its size hint, which is
// blind to height-for-width, so a second line of a notice squeezed the fields; placing by
// hand gives the column all the height it asks for and lets the scroll area scroll instead.
class GateCentre final : public QWidget
{
public:
    explicit GateCentre(QWidget *column)
        : m_column(column)
    {
        column->setParent(this);
    }

    QSize sizeHint() const override
    {
        return {DesktopGateScaffold::kMaxWidth + 2 * kOuterMargin,
                columnHeight() + 2 * kOuterMargin};
    }

    QSize minimumSizeHint() const override
    {
        return {kMinColumnWidth + 2 * kNarrowMargin, columnHeight() + 2 * kOuterMargin};
    }

    // Centres the column anew, now and whenever its content changes, until keepPlace().
    void recentre()
    {
        m_held = false;
        m_top.reset();
        place();
    }

    void keepPlace() { m_held = true; }

protected:
    bool event(QEvent *event) override
    {
        // the column's hints changed: a text, a style, a notice or a wrapped line
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            if (!m_held)
                m_top.reset();
            place();
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        recentre();
    }

private:
    // the full width where it fits, else what the window leaves beside the narrow margins
    int columnWidth() const
    {
        if (!testAttribute(Qt::WA_Resized))
            return DesktopGateScaffold::kMaxWidth;
        return std::clamp(
            this->width() - 2 * kNarrowMargin, kMinColumnWidth, DesktopGateScaffold::kMaxWidth);
    }

    int columnHeight() const { return m_column->heightForWidth(columnWidth()); }

    void place()
    {
        const int width = columnWidth();
        const int height = columnHeight();
        // while held, the top stays where it was, so a notice that comes or goes grows the card
        // downwards instead of moving it
        if (!m_top)
            m_top = std::max(kOuterMargin, (this->height() - height) / 2);
        // unless it would then run out of the window: it moves up as far as needed
        if (*m_top + height + kOuterMargin > this->height())
            m_top = std::max(kOuterMargin, this->height() - height - kOuterMargin);
        const int left = std::max(kNarrowMargin, (this->width() - width) / 2);
        m_column->setGeometry(left, *m_top, width, height);
    }

    QWidget *m_column;
    std::optional<int> m_top;
    bool m_held = false;
};

} // namespace

DesktopGateScaffold::DesktopGateScaffold(QWidget *parent)
    : QWidget(parent)
    , m_card(new QWidget)
    , m_cardLayout(new QVBoxLayout(m_card))
{
    setObjectName(u"desktopGateScaffold"_s);
    setSurface(this, u"gate"_s);

    auto *column = new QWidget;
    column->setObjectName(u"gateColumn"_s);
    column->setMinimumWidth(kMinColumnWidth);
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);

    auto *logo = new QLabel(column);
    logo->setObjectName(u"gateLogo"_s);
    logo->setFixedHeight(kLogoHeight);
    logo->setAlignment(Qt::AlignCenter);
    columnLayout->addWidget(logo);
    m_logo = logo;
    showLogo();

    // the product name, the same in every language
    auto *name = new QLabel(u"DazzLoom"_s, column);
    name->setObjectName(u"gateProductName"_s);
    setTextRole(name, TextRole::HeadlineSmall);
    setFontWeight(name, 700);
    name->setAlignment(Qt::AlignCenter);
    columnLayout->addWidget(name);
    columnLayout->addSpacing(8);

    m_card->setObjectName(u"gateCard"_s);
    setSurface(m_card, u"card"_s);
    m_cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    m_cardLayout->setSpacing(kCardSpacing);
    columnLayout->addWidget(m_card);

    m_centre = new GateCentre(column);
    m_centre->setAutoFillBackground(false);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"gateScroll"_s);
    // the scroll area is no stop of its own on the way through the form
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_centre);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

void DesktopGateScaffold::recentre()
{
    static_cast<GateCentre *>(m_centre)->recentre();
}

void DesktopGateScaffold::keepPlace()
{
    static_cast<GateCentre *>(m_centre)->keepPlace();
}

void DesktopGateScaffold::showLogo()
{
    // drawn for the screen's pixel ratio, so it is sharp and whole at 150 % as at 100 %
    const qreal ratio = m_logo->devicePixelRatioF();
    if (ratio == m_logoRatio)
        return;
    m_logoRatio = ratio;
    QPixmap picture(u":/assets/images/DazzLoom_logo.png"_s);
    if (picture.isNull())
        return;
    picture = picture.scaledToHeight(qRound(kLogoHeight * ratio), Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    m_logo->setPixmap(picture);
}

void DesktopGateScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // a move to a screen with another scale comes with a resize
    showLogo();
}

void DesktopGateScaffold::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showLogo();
}

DesktopGateHeading::DesktopGateHeading(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_explanation(new QLabel(this))
{
    m_title->setObjectName(u"gateTitle"_s);
    setTextRole(m_title, TextRole::TitleLarge);
    setFontWeight(m_title, 600);
    m_title->setWordWrap(true);
    m_explanation->setObjectName(u"gateExplanation"_s);
    setTextRole(m_explanation, TextRole::BodySmall);
    setTone(m_explanation, Tone::Muted);
    m_explanation->setWordWrap(true);
    m_explanation->hide();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addWidget(m_explanation);
}

void DesktopGateHeading::setTitle(const QString &title)
{
    m_title->setText(title);
}

void DesktopGateHeading::setExplanation(const std::optional<QString> &explanation)
{
    m_explanation->setText(explanation.value_or(QString()));
    m_explanation->setVisible(explanation.has_value());
}

DesktopGateNotice::DesktopGateNotice(QWidget *parent)
    : QLabel(parent)
{
    setTextRole(this, TextRole::BodySmall);
    setTone(this, Tone::Error);
    setWordWrap(true);
    hide();
}

void DesktopGateNotice::setNotice(const std::optional<QString> &text, bool error)
{
    m_error = error;
    setTone(this, error ? Tone::Error : Tone::Success);
    setText(text.value_or(QString()));
    setVisible(text.has_value());
}

} // namespace dazz
