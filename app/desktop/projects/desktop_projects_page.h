#pragma once

#include <QList>

#include "desktop/projects/kit_page_base.h"

class QAction;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class ListPreferences;
class LocaleService;
class PersonTagsView;
class ProjectsBloc;
class UserScope;

// The "projects" tab: the collection from ProjectsBloc as grid cards or list rows under a
// toolbar (search, view switch, sort menu, New project); with a collection kit selected, the
// narrow kit list beside the kit inspector. Finds the signed-in user's objects in `scope`
// (bloc, kit lists, selection, flow, list preferences, person's tags). Kit check is off
// until its host wraps the page. Lives with the shell; UI thread.
class DesktopProjectsPage final : public KitPageBase
{
    Q_OBJECT
public:
    DesktopProjectsPage(UserScope &scope,
                        LocaleService &locale,
                        DesktopInspectorFactory inspector,
                        QWidget *parent = nullptr);
    ~DesktopProjectsPage() override;

    bool isGridView() const { return m_gridView; }

    // The slot under the toolbar where the tag filter bar goes.
    QVBoxLayout *tagFilterBarSlot() const { return m_tagBarSlot; }

Q_SIGNALS:
    // Once per page, when the first list of the collection (or the empty or no-match page)
    // has been drawn: where the user's wait at start-up ends.
    void collectionDrawn(int kits);

protected:
    void searchChanged(const QString &text) override;
    void gridChosen(bool grid) override;
    void noMatchesCleared() override;
    void refreshIcons() override;

private:
    void render();
    void renderTexts();
    // Once the first list (or the empty page) is drawn, the start-up figure ends.
    void watchFirstCollectionPaint();

    ProjectsBloc &m_bloc;
    ListPreferences &m_preferences;
    PersonTagsView &m_personTags;
    LocaleService &m_locale;
    bool m_gridView = true;
    bool m_collectionPaintWatched = false;
    QToolButton *m_sort;
    QMenu *m_sortMenu;
    QList<QAction *> m_sortActions;
    QPushButton *m_new;
    QVBoxLayout *m_tagBarSlot;
    Subscription m_blocSubscription;
};

} // namespace dazz
