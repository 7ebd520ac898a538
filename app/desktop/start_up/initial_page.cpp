/*
 * Shows one child widget for the current start-up state and replaces it as the cubit reports new
 * states. Each state goes through render, which drops repeats, updates an access screen in place
 * where it can, and otherwise deletes the old screen before screenFor builds the next. m_shown is
 * the state last rendered and m_screen the widget made for it. A failure to build the signed-in
 * tree ends in an error screen with a retry.
 */
#include "desktop/start_up/initial_page.h"

#include <QVBoxLayout>

#include "blocs/initial_cubit.h"
#include "desktop/start_up/signed_in_tree.h"
#include "desktop/start_up/start_up_screens.h"
#include "desktop/start_up/start_up_status_screens.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

InitialPage::InitialPage(InitialCubit &cubit,
                         LocaleService &locale,
                         UserRepository &users,
                         SignedInEnvironment signedIn,
                         std::function<void()> closeApplication,
                         QWidget *parent)
    : QWidget(parent)
    , m_cubit(cubit)
    , m_locale(locale)
    , m_users(users)
    , m_signedIn(std::move(signedIn))
    , m_closeApplication(std::move(closeApplication))
{
    setObjectName(u"initialPage"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_subscription = m_cubit.listen([this](const InitialState &state) { render(state); });
    render(m_cubit.state());
}

InitialPage::~InitialPage()
{
    // Cancelled first, so that no state reaches render while the screen is being taken down.
    m_subscription.cancel();
    // the signed-in tree releases its objects before anything it reads goes
    delete m_screen.data();
}

SignedInTree *InitialPage::signedInTree() const
{
    // The cast gives null for the other screens too, including the error screen that stands in
    // when a completed start could not build its tree.
    return qobject_cast<SignedInTree *>(m_screen.data());
}

void InitialPage::render(const InitialState &state)
{
    // a completed start of the same user keeps its tree; anything else is a new screen
    if (m_shown == state)
        return;
    // Has to be read before m_shown is overwritten. If only the email or the access changes
    // between two access states, the screen is kept and given the new values.
    const bool accessShown = m_shown && std::holds_alternative<DesktopAccessRequired>(*m_shown);
    m_shown = state;
    if (const auto *access = std::get_if<DesktopAccessRequired>(&state);
        access && accessShown && updateAccessScreen(m_screen, access->email, access->access))
        return;
    // the old screen goes first: the signed-in tree must release its objects before the
    // state machine closes the database
    replaceScreen(nullptr);
    // Kept apart from the call above: screenFor is an argument, so in a single call the new screen
    // would be built before the old one was deleted.
    replaceScreen(screenFor(state));
}

void InitialPage::replaceScreen(QWidget *screen)
{
    if (!screen) {
        // The QPointer turns null by itself after the delete. The branch for a new screen does not
        // delete the old one, so it has to be cleared through here first.
        delete m_screen.data();
        return;
    }
    m_screen = screen;
    layout()->addWidget(screen);
    screen->show();
}

QWidget *InitialPage::makeSignedInTree(const QString &userId)
{
    try {
        // Works on a copy, so the actions and the users filled in here do not change the page's
        // own environment.
        SignedInEnvironment environment = m_signedIn;
        environment.actions = &m_cubit;
        environment.users = &m_users;
        return new SignedInTree(userId, environment, m_locale, m_closeApplication, this);
    } catch (const Error &e) {
        // the state machine opens the database before it completes, so this is a fault of ours
        logger().error(u"signed-in tree failed: "_s + e.message());
        return new StartUpErrorScreen(
            e.message(),
            [this] {
                fireAndForget(m_cubit.retryToSignInAndContinueInitialization(),
                              u"start-up retry"_s);
            },
            m_locale,
            this);
    }
}

QWidget *InitialPage::screenFor(const InitialState &state)
{
    // The lambda names its return type because std::visit needs the same one from each
    // alternative. The last branch takes whatever is left and reads its userId, so a new kind of
    // state without that field fails to compile.
    return std::visit(
        [this](const auto &s) -> QWidget * {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, InitialLoading>) {
                return new LoadingScreen(s.type, m_locale, this);
            } else if constexpr (std::is_same_v<S, InitialError>) {
                return new StartUpErrorScreen(
                    s.message,
                    [this] {
                        fireAndForget(m_cubit.retryToSignInAndContinueInitialization(),
                                      u"start-up retry"_s);
                    },
                    m_locale,
                    this);
            } else if constexpr (std::is_same_v<S, SignInRequired>) {
                return makeSignInScreen(m_cubit, m_users, s.email, this);
            } else if constexpr (std::is_same_v<S, DesktopAccessRequired>) {
                return makeAccessScreen(m_cubit, s.email, s.access, this);
            } else {
                return makeSignedInTree(s.userId);
            }
        },
        state);
}

} // namespace dazz
