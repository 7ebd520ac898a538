#pragma once

#include <QWidget>

#include "models/project_enums.h"

namespace dazz {

// A filled 7 × 7 circle in the fixed colour of a kit status.
class ProjectStatusDot final : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectStatusDot(ProjectStatusTypes status, QWidget *parent = nullptr);

    ProjectStatusTypes status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProjectStatusTypes m_status;
};

} // namespace dazz
