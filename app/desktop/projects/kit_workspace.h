#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "desktop/projects/kit_page_parts.h"

class QVBoxLayout;

namespace dazz {

class DesktopProjectsListPane;
class KitSectionsModel;

// The two-pane view of a kit page with a kit selected: the narrow list of the page's model,
// a 1-px divider and the inspector of the kit. A new inspector is made only when another kit
// is shown, so the one inspector keeps its state while the lists change. Where the two do not
// fit side by side (a small window) the kit comes first and the list steps aside.
class KitWorkspace final : public QWidget
{
    Q_OBJECT
public:
    KitWorkspace(KitSectionsModel &model,
                 DesktopInspectorFactory inspector,
                 std::function<void()> close,
                 QWidget *parent = nullptr);

    DesktopProjectsListPane &pane() const { return *m_pane; }

    // Shows `kit` in the inspector and marks it in the list.
    void showKit(const Project &kit);
    // Drops the inspector (the page went back to its library).
    void clearKit();

    QWidget *inspector() const { return m_inspector; }

    // The inspector's least width: the list is given up before the inspector is cut.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPane();

    DesktopInspectorFactory m_factory;
    std::function<void()> m_close;
    DesktopProjectsListPane *m_pane;
    QWidget *m_divider;
    QVBoxLayout *m_slot;
    QPointer<QWidget> m_inspector;
    QString m_shownId;
};

} // namespace dazz
