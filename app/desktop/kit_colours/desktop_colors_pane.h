#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "utils/subscription.h"
#include "widgets/theme_rebuild.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class BagTileGrid;
class DesktopAddColorsButton;
class SparesReviewBanner;
class DesktopSectionHeading;
class LocaleService;
class ProjectColorsController;
class Project;
class UserScope;
class ColorCodesService;
struct InspectorPane;
struct ProjectColorsState;

// Where the pane hands its kit on; an action left empty hides its control.
struct DesktopColorsPaneActions
{
    // Opens the colours picker for the kit.
    std::function<void(QWidget *from, const Project &kit)> pickColors;
    // Opens the leftovers page; the text names the entry point ("menu", "card").
    std::function<void(QWidget *from, std::shared_ptr<ProjectColorsController>, QString entry)>
        addLeftovers;
    // Adds the other ways to the add button (the legend scan); pressing it picks otherwise.
    std::function<void(DesktopAddColorsButton *button, QWidget *pane)> setUpAddColors;
};

// The kit inspector's colours tab: the colour count, the colours that need attention and one
// group of bag tiles per catalogue, following the kit's colours controller, which it owns
// (disposed with the pane). A tile opens the colour's dialog. UI thread.
class DesktopColorsPane final : public QWidget
{
    Q_OBJECT
public:
    DesktopColorsPane(std::shared_ptr<ProjectColorsController> controller,
                      LocaleService &locale,
                      DesktopColorsPaneActions actions,
                      QWidget *parent = nullptr);
    ~DesktopColorsPane() override;

    ProjectColorsController &controller() const { return *m_controller; }

    // The shown groups' grids, in order.
    QList<BagTileGrid *> grids() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    ThemeRebuild m_themeRebuild;

    struct Group
    {
        DesktopSectionHeading *heading;
        BagTileGrid *grid;
    };

    void render(const ProjectColorsState &state);
    void openColor(const QString &colorId);

    std::shared_ptr<ProjectColorsController> m_controller;
    LocaleService &m_locale;
    DesktopColorsPaneActions m_actions;
    QLabel *m_count;
    QLabel *m_pill;
    DesktopAddColorsButton *m_addColors;
    QToolButton *m_more;
    QMenu *m_menu;
    QWidget *m_finished;
    QLabel *m_finishedTitle;
    QLabel *m_finishedBody;
    QPushButton *m_finishedButton;
    QLabel *m_empty;
    SparesReviewBanner *m_banner;
    QVBoxLayout *m_groups;
    std::vector<Group> m_shown;
    Subscription m_state;
};

// The inspector's colours tab over the signed-in user's repositories, none when the scope
// has no stock or custom colours; `colors`, `scope` and `locale` outlive every pane it makes.
std::optional<InspectorPane> desktopColorsInspectorPane(UserScope &scope,
                                                        LocaleService &locale,
                                                        const ColorCodesService &colors);

} // namespace dazz
