#pragma once

#include <QList>
#include <QWidget>

#include "models/project_enums.h"
#include "utils/subscription.h"

class QPushButton;
class QVBoxLayout;

namespace dazz {

class DesktopFilterRow;
class DesktopSectionHeading;
class FeatureFlags;
class KitListSource;
class LocaleService;
class ProjectsBloc;

// The projects tab's sidebar panel: the status lines ("All projects" and one per status
// group) and the drill-type and coverage chips, each with the number of kits of the whole
// collection it would select, whatever the search and the filters. Clicks edit the
// ProjectsBloc's selections; the panel redraws from each new state. The tag list goes into
// tagsSlot(). UI thread.
class ProjectsSidebarFilters final : public QWidget
{
    Q_OBJECT
public:
    // `flags` may be null (then the abandoned status is never offered by a flag).
    ProjectsSidebarFilters(ProjectsBloc &bloc,
                           KitListSource &kits,
                           const FeatureFlags *flags,
                           LocaleService &locale,
                           QWidget *parent = nullptr);
    ~ProjectsSidebarFilters() override;

    QVBoxLayout *tagsSlot() const { return m_tagsSlot; }

    // One entry per status line, in order; the last is the abandoned one.
    struct StatusEntry
    {
        QList<ProjectStatusTypes> statuses;
    };

    static const QList<StatusEntry> &statusEntries();

private:
    void render();
    void selectStatuses(const QList<ProjectStatusTypes> &statuses);
    void selectAll();
    void toggleDrillType(DrillType type);
    void toggleCoverage(FullOrPartialDrillType coverage);

    ProjectsBloc &m_bloc;
    KitListSource &m_kits;
    const FeatureFlags *m_flags; // outlives the panel, like the bloc
    LocaleService &m_locale;
    DesktopSectionHeading *m_statusHeading;
    DesktopSectionHeading *m_drillHeading;
    DesktopFilterRow *m_all;
    QList<DesktopFilterRow *> m_statusRows;
    QVBoxLayout *m_tagsSlot;
    QList<QPushButton *> m_drillChips;
    QList<QPushButton *> m_coverageChips;
    Subscription m_subscription;
};

} // namespace dazz
