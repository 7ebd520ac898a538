#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "mobile/projects/mobile_tab_parts.h"
#include "mobile/wishlist/wishlist_header.h"
#include "utils/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace dazz {

class FeatureFlagSource;
class KitSectionsModel;
class LocaleService;
class MobileAppBar;
class MobileKitSectionsView;
class PersonTagsView;
class ProjectsFlow;
class PullToRevealScrollView;
class WishlistsCubit;

// What the wishlist tab reads besides its state holder; everything outlives it.
struct TabWishlistServicesBase
{
    ProjectsFlow &flow;
    PersonTagsView &personTags;
    LocaleService &locale;
    const FeatureFlagSource *flags = nullptr; // null: every flag off
    MobileFeatureStarts starts{};
};

struct TabWishlistServices : TabWishlistServicesBase
{
    WishlistsCubit &cubit;
};

// The phone layout's "wishlist" tab: the wishlist as a list or a grid under a header of up
// to three actions over the search field (revealed by pulling the list down), the layout
// button and the add button; an empty wishlist shows the actions and a picture with a line of
// text. The header's height follows the text scale (textScaleOf). UI thread.
class TabWishlist final : public MobileTabBase
{
    Q_OBJECT
public:
    explicit TabWishlist(TabWishlistServices services, QWidget *parent = nullptr);
    ~TabWishlist() override;

    QToolButton *layoutButton() const { return m_layoutButton; }

    QPushButton *addButton() const { return m_fab; }

    WishlistHeader &header() const { return *m_header; }

    // The empty view's action row; null without actions.
    WishlistActionRow *emptyActions() const { return m_emptyActions; }

    MobileKitSectionsView &kitList() const { return *m_list; }

    KitSectionsModel &model() const { return *m_model; }

    PullToRevealScrollView &pullView() const { return *m_pull; }

    // "loading", "empty" or "kits".
    QString shownState() const;

private:
    void render() override;
    void trigger(WishlistAction action);
    // The action rows, the header and its scroll view anew for a new text scale, or with
    // `force` for new actions.
    void rebuildHeader(bool force = false);
    // The actions and the search field's kit-check button after a new answer of the flags.
    void followFlags();
    bool kitCheckOn() const;

    TabWishlistServices m_services;
    QList<WishlistAction> m_actions;
    MobileAppBar *m_appBar;
    QToolButton *m_layoutButton;
    QStackedWidget *m_body;
    QWidget *m_loading;
    QWidget *m_empty;
    WishlistActionRow *m_emptyActions = nullptr;
    QLabel *m_emptyText = nullptr;
    KitSectionsModel *m_model;
    MobileKitSectionsView *m_list;
    WishlistHeader *m_header = nullptr;
    bool m_headerKitCheck = false; // whether m_header was built with the kit check on
    PullToRevealScrollView *m_pull = nullptr;
    double m_textScale = 0;
    bool m_rebuildQueued = false;
    QPushButton *m_fab;
    Subscription m_state;
    Subscription m_grid;
};

class KitListSource;
class ListPreferences;

// The wishlist tab over a WishlistsCubit of its own, made with the tab (the kits' list is
// watched at once) and closed after it. UI thread.
class TabWishlistWithBloc final : public QWidget
{
    Q_OBJECT
public:
    TabWishlistWithBloc(KitListSource &source,
                        ListPreferences &preferences,
                        TabWishlistServicesBase services,
                        QWidget *parent = nullptr);
    ~TabWishlistWithBloc() override;

    TabWishlist &tab() const { return *m_tab; }

    WishlistsCubit &cubit() const { return *m_cubit; }

private:
    std::unique_ptr<WishlistsCubit> m_cubit;
    TabWishlist *m_tab;
};

} // namespace dazz
