/*
 * Small widgets shared by the kit colours pages: a painted swatch, a selectable chip and the bar
 * with close button, title and kit line. They hold no kit data beyond what they display. The chip
 * publishes its selection as a dynamic property for the style sheet, and the bar stays without
 * texts until setTexts is called, which has to be repeated when the language or the kit changes.
 */
#include "desktop/leftovers/leftovers_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "models/project.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

ColourSwatch::ColourSwatch(std::optional<std::uint32_t> argb, int size, QWidget *parent)
    : QWidget(parent)
    , m_argb(argb)
{
    setFixedSize(size, size);
}

void ColourSwatch::paintEvent(QPaintEvent *)
{
    // Read at paint time, so a changed palette shows at the next repaint.
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.swatchBorder, 1));
    painter.setBrush(m_argb ? QColor::fromRgba(*m_argb) : palette.fill);
    // The half-pixel inset centres the 1-pixel pen on whole pixels: a 20-pixel swatch is outlined
    // from 0.5 to 19.5 and stays sharp and unclipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

AmountChip::AmountChip(const QString &label, const QString &accessibleLabel, QWidget *parent)
    : QPushButton(label, parent)
{
    setProperty("filterChip", true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleLabel);
    setSelected(false);
}

void AmountChip::setSelected(bool selected)
{
    // The constructor's call passes false, which equals the initial m_selected; the property test
    // lets it through so that the property exists from the start.
    if (selected == m_selected && property("selected").isValid())
        return;
    m_selected = selected;
    setProperty("selected", selected);
    setAccessibleDescription(selected ? u"selected"_s : QString());
    // A style sheet does not re-evaluate its property selectors when a dynamic property changes,
    // so the chip is polished again.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

ColoursPageBar::ColoursPageBar(QWidget *parent)
    : QWidget(parent)
    , m_close(new QToolButton(this))
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
{
    m_close->setObjectName(u"closeButton"_s);
    m_close->setAutoRaise(true);
    m_close->setIcon(icon(u"close"_s, Tone::Muted, 20));
    m_close->setCursor(Qt::PointingHandCursor);
    m_title->setObjectName(u"pageTitle"_s);
    m_subtitle->setObjectName(u"pageSubtitle"_s);
    setTextRole(m_title, TextRole::TitleMedium);
    setFontWeight(m_title, 600);
    setTextRole(m_subtitle, TextRole::BodySmall);
    setTone(m_subtitle, Tone::Muted);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 20, 8);
    row->setSpacing(8);
    row->addWidget(m_close, 0, Qt::AlignTop);
    row->addLayout(titles, 1);
}

void ColoursPageBar::setTexts(const AppLocalizations &l10n,
                              const QString &title,
                              const Project &kit)
{
    m_title->setText(title);
    m_subtitle->setText(coloursPageSubtitle(l10n, kit));
    m_close->setToolTip(l10n.close());
    m_close->setAccessibleName(l10n.close());
}

// A kit without a name gets the drills text alone, with no leading separator.
QString coloursPageSubtitle(const AppLocalizations &l10n, const Project &kit)
{
    const QString drills =
        l10n.drillTypeDrills(FilterLocalizations::drillTypeTitle(l10n, kit.drillType()));
    const QString name = kit.projectName().value_or(QString());
    return name.isEmpty() ? drills : name + u" · "_s + drills;
}

} // namespace dazz
