/*
 * Makes the widgets for the app's start-up: the sign-in page, the access page and the shell. The
 * make functions return a new widget that is handed the parent given, while updateAccessScreen
 * passes new data to an access page that is already up. The shell here shows a title and a
 * sign-out button and sets their texts again when the language changes.
 */
#include "pages/initial/start_up_screens.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/start_up_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "pages/auth/desktop_access_page.h"
#include "pages/auth/desktop_sign_in_page.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

// The desktop shell is built elsewhere; until it joins the app a titled placeholder stands in.

namespace dazz {
namespace {

// Holds the locale service by reference and, in the click handler, the actions by plain pointer,
// so both have to outlive it. Its connections have the shell as receiver and end with it.
class PlaceholderShell final : public QWidget
{
public:
    PlaceholderShell(UserScope &scope,
                     StartUpActions *actions,
                     LocaleService &locale,
                     QWidget *parent)
        : QWidget(parent)
        , m_locale(locale)
        , m_title(new QLabel(this))
        , m_logout(new QPushButton(this))
    {
        static_cast<void>(scope);
        setObjectName(u"desktopShell"_s);
        m_logout->setObjectName(u"logoutButton"_s);
        setButtonVariant(m_logout, ButtonVariant::Outlined);
        // Without actions there is nothing to carry out the sign-out, so the button is hidden and
        // stays unconnected.
        m_logout->setVisible(actions != nullptr);
        m_title->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->addStretch();
        layout->addWidget(m_title);
        layout->addWidget(m_logout, 0, Qt::AlignHCenter);
        layout->addStretch();
        if (actions) {
            connect(m_logout, &QPushButton::clicked, this, [actions] {
                fireAndForget(actions->logout(), u"sign-out"_s);
            });
        }
        connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
        render();
    }

private:
    void render()
    {
        const AppLocalizations &l10n = m_locale.localizations();
        m_title->setText(l10n.appTitle());
        m_logout->setText(l10n.logout());
    }

    LocaleService &m_locale;
    QLabel *m_title;
    QPushButton *m_logout;
};

} // namespace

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

// False means that the screen is null or some other page and nothing was changed, so the caller
// can make an access screen instead.
bool updateAccessScreen(QWidget *screen, QString email, std::optional<DesktopAccess> access)
{
    auto *page = qobject_cast<DesktopAccessPage *>(screen);
    if (!page)
        return false;
    page->setAccess(std::move(email), access);
    return true;
}

QWidget *
makeDesktopShell(UserScope &scope, StartUpActions *actions, LocaleService &locale, QWidget *parent)
{
    return new PlaceholderShell(scope, actions, locale, parent);
}

} // namespace dazz
