/*
 * Ties the combo's selection to the status its owner last set. setStatuses() fills the entries and
 * ends in show(), which selects by value. A user's pick is undone on screen before statusPicked()
 * reports it, so it stays only if the owner sets it. m_statuses runs parallel to the entries, so a
 * row index stands for a status.
 */
#include "widgets/status_dropdown.h"

#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include "models/labels/status_colors.h"

namespace dazz {

namespace {

QIcon dotIcon(ProjectStatusTypes status, qreal ratio)
{
    constexpr int size = 12;
    // At a ratio of 1.5 this holds 18 x 18 real pixels, still drawn on as 12 x 12.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(roleArgb(getStatusColor(status))));
    // the 7-px status dot, centred in the icon's box
    painter.drawEllipse(QRectF(2.5, 2.5, 7, 7));
    return QIcon(pixmap);
}

} // namespace

StatusDropdown::StatusDropdown(QWidget *parent)
    : QComboBox(parent)
{
    // a wheel turned over it must not take the focus either
    setFocusPolicy(Qt::StrongFocus);
    setIconSize({12, 12});
    setMinimumHeight(36);
    // Only a user's choice sends activated, so the setCurrentIndex() in show() does not come back
    // here.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_statuses.size())
            return;
        const ProjectStatusTypes picked = m_statuses.at(index);
        // shown again as it was until the owner shows the pick
        show(m_current);
        Q_EMIT statusPicked(picked);
    });
}

void StatusDropdown::setStatuses(const QList<ProjectStatusTypes> &statuses,
                                 const QStringList &titles,
                                 ProjectStatusTypes current)
{
    // Entries are rebuilt only for a changed list; titles are set again on each call, so a new
    // language needs no rebuild.
    if (statuses != m_statuses || count() != statuses.size()) {
        clear();
        for (ProjectStatusTypes status : statuses)
            addItem(dotIcon(status, devicePixelRatioF()), QString());
        m_statuses = statuses;
    }
    for (qsizetype i = 0; i < statuses.size() && i < titles.size(); ++i)
        setItemText(int(i), titles.at(i));
    m_current = current;
    show(current);
}

void StatusDropdown::show(ProjectStatusTypes status)
{
    const auto index = m_statuses.indexOf(status);
    // A status not in the list gives -1, which selects nothing and empties the accessible name.
    setCurrentIndex(int(index));
    setAccessibleName(currentText());
}

void StatusDropdown::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

} // namespace dazz
