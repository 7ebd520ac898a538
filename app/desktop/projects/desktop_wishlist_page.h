#pragma once

#include <memory>

#include <QPointer>
#include <QToolButton>

#include "desktop/projects/kit_page_base.h"

class QHBoxLayout;
class QPushButton;

namespace dazz {

class LocaleService;
class PersonTagsView;
struct CanvasSizesSources;
class UserScope;
class WishlistsCubit;

// The "wishlist" tab: the wish list from its own WishlistsCubit (made with the page, closed
// with it) as cards or rows under a toolbar, or, with a wishlist item selected, the narrow
// list beside the kit inspector. Finds the signed-in user's objects in `scope`; lives with
// the shell; UI thread.
class DesktopWishlistPage final : public KitPageBase
{
    Q_OBJECT
public:
    DesktopWishlistPage(UserScope &scope,
                        LocaleService &locale,
                        DesktopInspectorFactory inspector,
                        QWidget *parent = nullptr);
    ~DesktopWishlistPage() override;

    WishlistsCubit &cubit() const { return *m_cubit; }

    // Where the canvas-sizes button goes, right of the search field, when canvas sizes are on.
    QHBoxLayout *canvasSizesSlot() const { return m_canvasSlot; }

protected:
    void searchChanged(const QString &text) override;
    void gridChosen(bool grid) override;
    void refreshIcons() override;

private:
    // Shows or takes away the canvas-sizes button as the flags say; they may answer late.
    void followCanvasSizesFlag();
    void addCanvasSizesButton(CanvasSizesSources sources);
    void render();
    void renderTexts();

    PersonTagsView &m_personTags;
    LocaleService &m_locale;
    std::unique_ptr<WishlistsCubit> m_cubit;
    UserScope &m_scope;
    QHBoxLayout *m_canvasSlot;
    QPointer<QToolButton> m_canvasButton;
    QPushButton *m_add;
    Subscription m_cubitSubscription;
    Subscription m_gridSubscription;
};

} // namespace dazz
