/*
 * Shows label and value pairs as rows of a two-column grid below a one-pixel line. Rows are made
 * on demand and kept: a shorter list hides the surplus ones, and a longer one later shows them
 * again with new texts.
 */
#include "widgets/desktop_sidebar_stats.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopSidebarStats::DesktopSidebarStats(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(u"sidebarStats"_s);
    m_grid->setContentsMargins(10, 12, 10, 12);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(6);
    // Only the label column stretches, which pushes the values to the right edge.
    m_grid->setColumnStretch(0, 1);
}

void DesktopSidebarStats::setStats(const QList<Stat> &stats)
{
    m_stats = stats;
    // With two rows built and four stats given, this adds rows 2 and 3. The row number also ends
    // the object names, so it has to stay equal to the index in `m_rows`.
    while (m_rows.size() < stats.size()) {
        const int row = int(m_rows.size());
        auto *label = new QLabel(this);
        label->setObjectName(u"statLabel%1"_s.arg(row));
        setTextRole(label, TextRole::BodySmall);
        setTone(label, Tone::Outline);
        auto *value = new QLabel(this);
        value->setObjectName(u"statValue%1"_s.arg(row));
        setTextRole(value, TextRole::BodySmall);
        setFontWeight(value, 600);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(label, row, 0);
        m_grid->addWidget(value, row, 1);
        m_rows.append(std::pair(label, value));
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool shown = i < stats.size();
        m_rows[i].first->setVisible(shown);
        m_rows[i].second->setVisible(shown);
        if (shown) {
            m_rows[i].first->setText(stats[i].first);
            m_rows[i].second->setText(stats[i].second);
        }
    }
}

void DesktopSidebarStats::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is fetched at each paint instead of being stored in the widget.
    painter.fillRect(QRect(0, 0, width(), 1), appliedTheme().divider);
}

} // namespace dazz
