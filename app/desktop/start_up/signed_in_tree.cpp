#include "desktop/start_up/signed_in_tree.h"

#include <QVBoxLayout>

#include "desktop/start_up/app_navigator.h"
#include "desktop/start_up/start_up_screens.h"
#include "services/account_preferences.h"
#include "services/photos/photo_outbox.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

SignedInTree::SignedInTree(QString userId,
                           const SignedInEnvironment &environment,
                           LocaleService &locale,
                           std::function<void()> closeApplication,
                           QWidget *parent)
    : QWidget(parent)
    , m_scope(std::move(userId))
{
    setObjectName(u"signedInTree"_s);
    registerSignedInObjects(m_scope, environment);
    m_scope.get<AccountPreferences>();
    // photos an earlier session left in the outbox go on at sign-in, before any screen asks
    if (m_scope.isRegistered<PhotoOutbox>())
        m_scope.get<PhotoOutbox>();
    const auto makeShell = [this, &environment, &locale](QWidget *pages) {
        return environment.shell ? environment.shell(m_scope, environment, locale)
                                 : makeDesktopShell(m_scope, environment, locale, pages);
    };
    m_navigator =
        new AppNavigator(makeShell, *environment.clock, locale, std::move(closeApplication), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
}

SignedInTree::~SignedInTree()
{
    // the pages read the objects, so they go first; ~QWidget would delete them after the scope
    delete m_navigator;
    m_scope.end();
    logger().info(u"signed-in tree removed"_s);
}

} // namespace dazz
