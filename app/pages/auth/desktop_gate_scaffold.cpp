/*
 * Lays out the frame around the gate pages: a logo, the product name and a card, in one column of
 * fixed width centred in a scroll area. The heading and the notice are separate widgets that take
 * an optional text and hide when there is none. The heading measures its labels again after each
 * change, using the column width and card padding that the frame is built with.
 */
#include "pages/auth/desktop_gate_scaffold.h"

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
} // namespace

// Members are initialised in the order of their declaration, so m_card has to be declared before
// m_cardLayout, which is built on it. The card gets its parent when the column's layout takes it
// in.
DesktopGateScaffold::DesktopGateScaffold(QWidget *parent)
    : QWidget(parent)
    , m_card(new QWidget)
    , m_cardLayout(new QVBoxLayout(m_card))
{
    setObjectName(u"desktopGateScaffold"_s);
    setSurface(this, u"gate"_s);

    auto *column = new QWidget;
    column->setObjectName(u"gateColumn"_s);
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);

    auto *logo = new QLabel(column);
    logo->setObjectName(u"gateLogo"_s);
    const QPixmap picture(u":/assets/images/DazzLoom_logo.png"_s);
    logo->setPixmap(
        picture.scaledToHeight(kLogoHeight * logo->devicePixelRatioF(), Qt::SmoothTransformation));
    logo->setFixedHeight(kLogoHeight);
    logo->setAlignment(Qt::AlignCenter);
    columnLayout->addWidget(logo);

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

    auto *centre = new QWidget;
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
    // Equal stretches above and below keep the column in the middle; in a low window they shrink
    // to nothing and the scroll area takes over.
    centreLayout->addStretch(1);
    centreLayout->addWidget(column, 0, Qt::AlignHCenter);
    centreLayout->addStretch(1);
    // Together with the maximum above this pins the width. A widget added with an alignment gets
    // its size hint, so without a minimum the column would follow its content and fitWrappedLines
    // would measure for a wrong width.
    column->setMinimumWidth(kMaxWidth);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"gateScroll"_s);
    // the column keeps its width; only a window too low needs to scroll
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the inner widget grow to the viewport's height; otherwise the stretches would have
    // nothing to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    centre->setAutoFillBackground(false);
    scroll->setWidget(centre);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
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
    fitWrappedLines();
}

void DesktopGateHeading::fitWrappedLines()
{
    // the gate's centred column is laid out by size hints, which ignore height-for-width:
    // without this a text that wraps after a mode change is squeezed into the old height. The
    // column's width is fixed, so the heading's is known.
    const int width = DesktopGateScaffold::kMaxWidth - 2 * kCardPadding;
    // The minimum is replaced each time, so a shorter text lets the heading shrink again. With a
    // kMaxWidth of 400 the text would be measured at 400 - 2 * 28 = 344.
    for (QLabel *label : {m_title, m_explanation})
        label->setMinimumHeight(label->heightForWidth(width));
}

// No value hides the label, so the layout gives it no room; an empty string counts as a value and
// still shows an empty line.
void DesktopGateHeading::setExplanation(const std::optional<QString> &explanation)
{
    m_explanation->setText(explanation.value_or(QString()));
    m_explanation->setVisible(explanation.has_value());
    fitWrappedLines();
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
