#pragma once

#include <QPointer>
#include <QWidget>

#include "blocs/projects_state.h"
#include "mobile/projects/mobile_tab_parts.h"
#include "utils/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace dazz {

class Clock;
class DazzSharedPreferences;
class FeatureFlagSource;
class HintBubble;
class KitSectionsModel;
class ListPreferences;
class LocaleService;
class MobileAppBar;
class MobileKitSectionsView;
class PersonTagsView;
class ProjectsBloc;
class ProjectsFlow;
class PullToRevealScrollView;
class TabSearchField;

// What the projects tab reads; everything outlives it.
struct TabProjectsServices
{
    ProjectsBloc &bloc;
    ProjectsFlow &flow;
    ListPreferences &preferences;
    PersonTagsView &personTags;
    LocaleService &locale;
    Clock &clock;
    const FeatureFlagSource *flags = nullptr; // null: every flag off
    // Where the one-time hints are marked seen; null: no hints.
    DazzSharedPreferences *hints = nullptr;
    MobileFeatureStarts starts{};
};

// The phone layout's "projects" tab: the collection's sections as a list or a grid under
// sticky headers, the search field revealed by pulling the list down, the layout, sort and
// filter buttons, the add button, the empty view of a new collection and the kit check's
// one-time hint. The layout is read from its preference at every render. UI thread.
class TabProjects final : public MobileTabBase
{
    Q_OBJECT
public:
    explicit TabProjects(TabProjectsServices services, QWidget *parent = nullptr);
    ~TabProjects() override;

    MobileAppBar &appBar() const { return *m_appBar; }

    QToolButton *layoutButton() const { return m_layoutButton; }

    QToolButton *sortButton() const { return m_sortButton; }

    QToolButton *filterButton() const { return m_filterButton; }

    // The filter count badge; hidden while no filter applies.
    QLabel *filterBadge() const { return m_badge; }

    QPushButton *addButton() const { return m_fab; }

    MobileKitSectionsView &kitList() const { return *m_list; }

    KitSectionsModel &model() const { return *m_model; }

    TabSearchField &searchField() const { return *m_search; }

    PullToRevealScrollView &pullView() const { return *m_pull; }

    // The empty view's buttons; the link one only with kit autofill on.
    QPushButton *emptyAddButton() const { return m_emptyAdd; }

    QPushButton *emptyLinkButton() const { return m_emptyLink; }

    // The page shown: "loading", "empty" or "kits".
    QString shownState() const;

    // The kit check's hint bubble, shown over the kits until it is marked seen.
    HintBubble *kitCheckHint() const { return m_kitCheckHint; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeEmptyView();
    void render() override;
    void toggleLayout();
    void create(const QString &source);
    bool isOn(QStringView flag) const;
    void markKitCheckHintSeen();
    void placeHint();

    TabProjectsServices m_services;
    MobileAppBar *m_appBar;
    QToolButton *m_layoutButton;
    QToolButton *m_sortButton;
    QToolButton *m_filterButton;
    QLabel *m_badge;
    QStackedWidget *m_body;
    QWidget *m_loading;
    QWidget *m_empty;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
    QPushButton *m_emptyAdd = nullptr;
    QPushButton *m_emptyLink = nullptr;
    KitSectionsModel *m_model;
    MobileKitSectionsView *m_list;
    TabSearchField *m_search;
    PullToRevealScrollView *m_pull;
    QPushButton *m_fab;
    HintBubble *m_kitCheckHint;
    Subscription m_subscription;
};

} // namespace dazz
