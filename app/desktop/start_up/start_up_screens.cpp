/*
 * Builds the sign-in, access and shell widgets behind plain functions, so that the start-up code
 * that calls them need not include the page classes. Each new widget belongs to the parent passed
 * in.
 */
#include "desktop/start_up/start_up_screens.h"

#include "desktop/auth/desktop_access_page.h"
#include "desktop/auth/desktop_sign_in_page.h"
#include "desktop/shell/desktop_shell.h"
#include "repos/user_repository.h"

namespace dazz {

QWidget *makeSignInScreen(StartUpActions &actions,
                          UserRepository &users,
                          std::optional<QString> email,
                          QWidget *parent)
{
    return new DesktopSignInPage(actions, users, std::move(email), parent);
}

QWidget *makeAccessScreen(StartUpActions &actions,
                          QString email,
                          std::optional<DesktopAccess> access,
                          QWidget *parent)
{
    return new DesktopAccessPage(actions, std::move(email), access, parent);
}

bool updateAccessScreen(QWidget *screen, QString email, std::optional<DesktopAccess> access)
{
    // The cast gives null for a null screen as well as for another kind; the caller then gets
    // false, with nothing changed, and builds a new screen.
    auto *page = qobject_cast<DesktopAccessPage *>(screen);
    if (!page)
        return false;
    page->setAccess(std::move(email), access);
    return true;
}

QWidget *makeDesktopShell(UserScope &scope,
                          const SignedInEnvironment &environment,
                          LocaleService &locale,
                          QWidget *parent)
{
    DesktopShellServices services;
    services.analytics = environment.analytics;
    services.deepLinks = environment.deepLinks;
    services.updates = environment.updates;
    if (UserRepository *users = environment.users) {
        // Looks the user up at each call, so the shell gets the current email: an empty string
        // when nobody is signed in or the user has none. Without a user repository the function
        // itself stays empty.
        services.accountEmail = [users] {
            const std::optional<AuthUser> &user = users->currentUser();
            return user ? user->email.value_or(QString()) : QString();
        };
    }
    services.actions = environment.actions;
    services.colors = environment.colors;
    services.preferences = environment.preferences;
    services.pages = environment.desktop.pages;
    return new DesktopShell(scope, std::move(services), locale, parent);
}

} // namespace dazz
