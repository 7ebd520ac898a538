#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "models/project.h"

class QWidget;

namespace dazz {

class DesktopShell;
class LocaleService;
class UserScope;

// What a tab page is built from: the signed-in user's objects, the texts and its shell.
struct DesktopPageContext
{
    UserScope &scope;
    LocaleService &locale;
    DesktopShell &shell;
};

// One tab's desktop page, registered by the feature that owns it. The shell builds the page
// once, when its tab first shows in the list, and keeps it; the sidebar panel (optional)
// stands in the sidebar while the page is selected.
struct DesktopPage
{
    QString tabName;
    std::function<QWidget *(DesktopPageContext &)> page;
    std::function<QWidget *(DesktopPageContext &)> sidebarPanel;
};

using DesktopPages = QList<DesktopPage>;

// What the kit editor opens with: the stored kit (none for a new one), the wishlist flag and
// the picture a new kit starts with.
struct DesktopEditorRequest
{
    std::optional<Project> project;
    bool isWishList = false;
    std::optional<QString> cover;
};

// Builds the desktop kit editor; it reports its end through ProjectsFlow::onEditorFinished.
using DesktopProjectEditorFactory =
    std::function<QWidget *(UserScope &, const DesktopEditorRequest &)>;

// Offers to record a finished kit's leftovers over the navigator the editor stood on; starts
// the offer and returns at once.
using DesktopLeftoversOffer =
    std::function<void(QWidget *navigator, UserScope &, const Project &kit)>;

// The desktop parts other features provide; a missing part leaves its place empty.
struct DesktopRegistry
{
    DesktopPages pages;
    DesktopProjectEditorFactory projectEditor;
    DesktopLeftoversOffer leftoversOffer;
};

// The app's own desktop pages and editor; each feature adds its entry here.
DesktopRegistry defaultDesktopRegistry();

} // namespace dazz
