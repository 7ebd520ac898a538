#include "pages/initial/start_up_screens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "pages/auth/desktop_access_page.h"
#include "pages/auth/desktop_sign_in_page.h"

using namespace Qt::StringLiterals;

// The desktop shell is built elsewhere; until it joins the app a titled placeholder stands in.

namespace dazz {
namespace {

class PlaceholderShell final : public QWidget
{
public:
    PlaceholderShell(UserScope &scope, LocaleService &locale, QWidget *parent)
        : QWidget(parent)
        , m_locale(locale)
        , m_title(new QLabel(this))
    {
        static_cast<void>(scope);
        setObjectName(u"desktopShell"_s);
        m_title->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_title);
        connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
        render();
    }

private:
    void render() { m_title->setText(m_locale.localizations().appTitle()); }

    LocaleService &m_locale;
    QLabel *m_title;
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

bool updateAccessScreen(QWidget *screen, QString email, std::optional<DesktopAccess> access)
{
    auto *page = qobject_cast<DesktopAccessPage *>(screen);
    if (!page)
        return false;
    page->setAccess(std::move(email), access);
    return true;
}

QWidget *makeDesktopShell(UserScope &scope, LocaleService &locale, QWidget *parent)
{
    return new PlaceholderShell(scope, locale, parent);
}

} // namespace dazz
