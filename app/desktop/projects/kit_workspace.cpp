/*
 * Puts a kit's inspector beside the list of kits and decides from the width whether the list still
 * fits. Showing a kit keeps the inspector while the id stays the same and otherwise goes through
 * clearKit() before the factory builds another. A shown kit and a resize both end in fitPane(),
 * which hides or shows the list and the divider together.
 */
#include "desktop/projects/kit_workspace.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "desktop/projects/desktop_projects_list_pane.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

KitWorkspace::KitWorkspace(KitSectionsModel &model,
                           DesktopInspectorFactory inspector,
                           std::function<void()> close,
                           QWidget *parent)
    : QWidget(parent)
    , m_factory(inspector ? std::move(inspector) : DesktopInspectorFactory(placeholderInspector))
    , m_close(std::move(close))
    , m_pane(new DesktopProjectsListPane(model, this))
    , m_divider(new QWidget(this))
    , m_slot(new QVBoxLayout)
{
    setObjectName(u"workspace"_s);
    QWidget *divider = m_divider;
    divider->setFixedWidth(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    setSurface(divider, u"divider"_s);
    m_slot->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pane);
    layout->addWidget(divider);
    layout->addLayout(m_slot, 1);
}

void KitWorkspace::showKit(const Project &kit)
{
    const QString id = kit.documentID().value_or(QString());
    // An empty id equals the cleared m_shownId, so a kit without a document id gets its inspector
    // through the null check.
    if (id != m_shownId || !m_inspector) {
        clearKit();
        m_inspector = m_factory(kit, m_close, this);
        m_slot->addWidget(m_inspector);
        m_shownId = id;
    }
    m_pane->setSelectedId(id);
    fitPane();
}

QSize KitWorkspace::minimumSizeHint() const
{
    // Counting only the inspector lets a parent layout shrink the page below list plus inspector,
    // where fitPane() hides the list.
    const QSize all = QWidget::minimumSizeHint();
    if (!m_inspector)
        return all;
    return {m_inspector->minimumSizeHint().expandedTo(m_inspector->minimumSize()).width(),
            all.height()};
}

void KitWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPane();
}

void KitWorkspace::fitPane()
{
    const int inspector =
        m_inspector ? m_inspector->minimumSizeHint().expandedTo(m_inspector->minimumSize()).width()
                    : 0;
    const bool room = width() >= m_pane->width() + m_divider->width() + inspector;
    if (m_pane->isVisibleTo(this) == room)
        return;
    m_pane->setVisible(room);
    m_divider->setVisible(room);
}

void KitWorkspace::clearKit()
{
    if (m_inspector) {
        // Hidden at once but deleted from the event loop, so an inspector whose own handler led
        // here is not destroyed in mid-call.
        m_inspector->hide();
        m_inspector->deleteLater();
    }
    m_inspector = nullptr;
    m_shownId.clear();
    m_pane->setSelectedId(QString());
}

} // namespace dazz
