#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "utils/subscription.h"
#include "widgets/theme_rebuild.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace dazz {

class DesktopAddColorsButton;
class FeatureFlagSource;
class KitColoursListModel;
class KitColoursListView;
class ShrinkFadeEffect;
class LocaleService;
class MobileAppBar;
class Project;
class ProjectColorsController;
class SparesReviewBanner;
class UserScope;
class ColorCodesService;
struct ProjectColorsState;

// Where the page hands on; an empty action hides or disables its control.
struct ProjectColorsPageActions
{
    // The colour picker for the kit (route "Colors Picker").
    std::function<void(QWidget *from, const Project &kit)> pickColors;
    // Gives the add button its legend-scan way (the scan dialog and its outcome).
    std::function<void(DesktopAddColorsButton *button, QWidget *page)> setUpAddColors;
};

// The phone page of one kit's colours: the colour count and the issues as chips, the
// finished-kit card, the spares review banner, the colours that need attention, then one
// section per catalogue, as a list. Without colours it shows the legend-scan prompt (scan
// on) or the no-colours text. A row opens the colour's sheet; the menu adds leftovers; the
// floating button adds colours; it fades and shrinks away in 200 ms while the list scrolls
// towards its end and comes back when it scrolls back. Owns the kit's colours controller (disposed
// with it). UI thread.
class ProjectColorsPage final : public QWidget
{
    Q_OBJECT
public:
    ProjectColorsPage(std::shared_ptr<ProjectColorsController> controller,
                      LocaleService &locale,
                      const FeatureFlagSource *flags,
                      ProjectColorsPageActions actions,
                      QWidget *parent = nullptr);
    ~ProjectColorsPage() override;

    ProjectColorsController &controller() const { return *m_controller; }

    KitColoursListModel *model() const { return m_model; }

    KitColoursListView *list() const { return m_list; }

    QWidget *emptyKitPrompt() const { return m_prompt; }

    QLabel *noColorsText() const { return m_noColors; }

    DesktopAddColorsButton *addButton() const { return m_add; }

    // How far the add button is shown: 1 fully, 0 gone.
    double addButtonShown() const { return m_addShown; }

    QAction *leftoversAction() const { return m_leftovers; }

    // A row's action: the colour's sheet.
    void openColor(const QString &colorId);
    void addLeftovers(const QString &entry);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render(const ProjectColorsState &state);
    bool scanOn() const;
    void pickColors();
    void followScroll(int value);
    // Moves the add button towards shown (1) or gone (0).
    void showAddButton(bool shown);
    void placeAddButton();

    std::shared_ptr<ProjectColorsController> m_controller;
    LocaleService &m_locale;
    const FeatureFlagSource *m_flags;
    ProjectColorsPageActions m_actions;
    MobileAppBar *m_bar;
    QLabel *m_subtitle;
    QToolButton *m_more;
    QMenu *m_menu;
    QAction *m_leftovers;
    QWidget *m_chips;
    QLabel *m_count;
    QLabel *m_attention;
    QWidget *m_finished;
    QLabel *m_finishedTitle;
    QPushButton *m_finishedButton;
    SparesReviewBanner *m_banner;
    QWidget *m_prompt;
    QLabel *m_promptTitle;
    QLabel *m_promptText;
    QPushButton *m_promptScan;
    QPushButton *m_promptPick;
    QLabel *m_noColors;
    KitColoursListModel *m_model;
    KitColoursListView *m_list;
    DesktopAddColorsButton *m_add;
    ShrinkFadeEffect *m_addFade;
    QVariantAnimation *m_addMotion;
    double m_addShown = 1;
    bool m_addWanted = true; // false while the empty-kit prompt is shown
    int m_scrolledTo = 0;
    ThemeRebuild m_themeRebuild;
    Subscription m_state;
};

// The page over the signed-in user's repositories for `kit`; null when the scope has no
// stock or custom colours. `scope`, `locale` and `colors` outlive the page.
QWidget *projectColorsPageWithController(UserScope &scope,
                                         LocaleService &locale,
                                         const ColorCodesService &colors,
                                         const Project &kit);

} // namespace dazz
