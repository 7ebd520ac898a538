#pragma once

#include <QComboBox>
#include <QList>
#include <QStringList>

#include "models/project_enums.h"

namespace dazz {

// A dropdown of kit statuses, each entry with its status dot and title. It shows what it is
// given; a pick is reported and not kept until the owner shows it. UI thread.
class StatusDropdown final : public QComboBox
{
    Q_OBJECT
public:
    explicit StatusDropdown(QWidget *parent = nullptr);

    // `titles` in the order of `statuses`; `current` must be among them.
    void setStatuses(const QList<ProjectStatusTypes> &statuses,
                     const QStringList &titles,
                     ProjectStatusTypes current);

    QList<ProjectStatusTypes> statuses() const { return m_statuses; }

    ProjectStatusTypes current() const { return m_current; }

Q_SIGNALS:
    void statusPicked(ProjectStatusTypes status);

protected:
    // The wheel scrolls the column the dropdown stands in; it never picks a status.
    void wheelEvent(QWheelEvent *event) override;

private:
    void show(ProjectStatusTypes status);

    QList<ProjectStatusTypes> m_statuses;
    ProjectStatusTypes m_current = ProjectStatusTypes::WishList;
};

} // namespace dazz
