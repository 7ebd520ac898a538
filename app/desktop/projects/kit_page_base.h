#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "desktop/projects/kit_page_parts.h"
#include "utils/subscription.h"

class QHBoxLayout;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class DesktopProjectsListPane;
class DesktopSearchField;
class DesktopSelectionCubit;
class DesktopToolbar;
class ImageSource;
class KitListSource;
class KitSectionsModel;
class KitSectionsView;
class KitWorkspace;
class ProjectsFlow;
class UserScope;

// What the projects and wishlist pages share: the library (toolbar, body of spinner, empty
// view, no-matches view or the kit sections) and the workspace of the selected kit, with one
// search text for both, the page's shortcuts (Ctrl/Meta+F, Ctrl/Meta+N, Esc) and adds that
// open the editor with the source "toolbar". The page says what searching and the layout
// switch do and adds its own toolbar actions. UI thread.
class KitPageBase : public QWidget
{
    Q_OBJECT
public:
    void setImageSource(ImageSource *source);
    // Kit check's toolbar button and the hint line under the toolbar; the page owns them.
    void setKitCheckParts(QWidget *button, QWidget *hintLine);
    // Shows the button and the hint line as kit check allows, and badges the matched kits.
    void showKitCheck(bool enabled, bool panelOpen, const QSet<QString> &matchedKitIds);

    // The row under the toolbar that holds the kits, and kit check's panel at its end where
    // the window has no room for the panel beside the page: the toolbar stays whole.
    QHBoxLayout *kitCheckPanelRow() const { return m_bodyRow; }

    // The least width of the page without the panel: its toolbar's tightest form.
    int leastWidth() const;

    KitSectionsModel &model() const { return *m_model; }

protected:
    enum class Body
    {
        Loading,
        Empty,
        NoMatches,
        Kits,
    };

    // What sets the two pages apart from the start.
    struct Setup
    {
        bool wishList = false;
        int searchWidth = 250;
        QString emptyIcon;
    };

    // Finds the kit lists, the selection and the flow in `scope`.
    KitPageBase(UserScope &scope,
                DesktopInspectorFactory inspector,
                const Setup &setup,
                QWidget *parent);
    ~KitPageBase() override;

    // Follows the selection from now on; call at the end of the page's constructor.
    void startFollowingSelection();
    virtual void searchChanged(const QString &text) = 0;
    virtual void gridChosen(bool grid) = 0;

    virtual void noMatchesCleared() { clearSearch(); }

    virtual void refreshIcons();

    // A tool button of the toolbar that shows its icon alone, after the view switch's do,
    // while the toolbar is too narrow for every label; its text stays its tooltip and name.
    void addCompactingButton(QToolButton *button);
    // The tooltip a compacting button shows while its label shows too.
    static void setFullFormToolTip(QToolButton *button, const QString &toolTip);
    // The search field's width in the toolbar's full form.
    void setSearchWidth(int width);
    // Picks the toolbar's form for its width; call after a label of the toolbar changed.
    void fitToolbar();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The texts the two pages set alike; the grid and list labels are shared.
    struct PageTexts
    {
        QString title;
        QString add;
        QString empty;
        QString noMatches;
        QString searchHint;
    };

    void setPageTexts(const PageTexts &texts);
    // The count beside the title; the toolbar's form follows its width.
    void setToolbarSubtitle(const QString &subtitle);
    void setSearchText(const QString &text);
    void clearSearch();
    void addKit();
    void showBody(Body body);
    void renderSelection();
    // After a new order the lists start at its first kit, under the heading that matches;
    // the narrow list keeps the selected kit in view.
    void showTopOfLists();
    void changeEvent(QEvent *event) override;

    KitListSource &m_kits;
    DesktopSelectionCubit &m_selection;
    ProjectsFlow &m_flow;
    const bool m_wishList;
    KitSectionsModel *m_model;
    QStackedWidget *m_views;
    QWidget *m_library;
    QVBoxLayout *m_libraryLayout;
    QHBoxLayout *m_bodyRow;
    DesktopToolbar *m_toolbar;
    DesktopSearchField *m_search;
    ViewModeSwitch *m_viewSwitch;
    QStackedWidget *m_body;
    QWidget *m_loading;
    CentredMessage *m_empty;
    CentredMessage *m_noMatches;
    KitSectionsView *m_sections;
    KitWorkspace *m_workspace;
    DesktopProjectsListPane *m_pane;

private:
    void focusSearch();

    void setLabelShown(QToolButton *button, bool shown);

    QList<QToolButton *> m_compacting;
    int m_searchWidth;
    QString m_subtitle;
    bool m_fitting = false;
    QWidget *m_kitCheckButton = nullptr;
    QWidget *m_kitCheckHint = nullptr;

    Subscription m_selectionSubscription;
};

} // namespace dazz
