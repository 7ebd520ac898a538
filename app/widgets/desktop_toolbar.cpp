/*
 * Arranges a fixed-height bar as one row: title, subtitle, a stretch, then a nested row of
 * actions. The stretch takes the spare width, which keeps the texts at the left and the actions at
 * the right.
 */
#include "widgets/desktop_toolbar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kHorizontalPadding = 18;
constexpr int kGap = 10;
} // namespace

DesktopToolbar::DesktopToolbar(QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
    , m_actions(new QHBoxLayout)
{
    setObjectName(u"desktopToolbar"_s);
    setSurface(this, u"toolbar"_s);
    setFixedHeight(kHeight);
    m_title->setObjectName(u"toolbarTitle"_s);
    setTextRole(m_title, TextRole::TitleMedium);
    setFontWeight(m_title, 600);
    m_subtitle->setObjectName(u"toolbarSubtitle"_s);
    setTextRole(m_subtitle, TextRole::BodySmall);
    setTone(m_subtitle, Tone::Outline);
    m_subtitle->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    row->setSpacing(0);
    row->addWidget(m_title);
    // The row's own spacing is zero, so this gap is the only space between title and subtitle.
    row->addSpacing(kGap);
    row->addWidget(m_subtitle);
    row->addStretch(1);
    m_actions->setSpacing(kGap);
    row->addLayout(m_actions);
}

void DesktopToolbar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void DesktopToolbar::setSubtitle(const std::optional<QString> &subtitle)
{
    // Visibility depends on a value being given, not on its text: an empty string still shows the
    // label.
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

void DesktopToolbar::addAction(QWidget *action)
{
    // The nested layout belongs to the bar's own, so Qt makes the widget a child of the bar.
    m_actions->addWidget(action);
}

} // namespace dazz
