#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "blocs/initial_state.h"
#include "desktop/start_up/signed_in_objects.h"
#include "utils/subscription.h"

namespace dazz {

class InitialCubit;
class LocaleService;
class SignedInTree;
class UserRepository;

// The start-up page: one screen per state of the start-up state machine, and for a completed
// start the signed-in tree of that user. UI thread.
class InitialPage final : public QWidget
{
    Q_OBJECT
public:
    InitialPage(InitialCubit &cubit,
                LocaleService &locale,
                UserRepository &users,
                SignedInEnvironment signedIn,
                std::function<void()> closeApplication,
                QWidget *parent = nullptr);
    ~InitialPage() override;

    // The tree of the signed-in user; null unless the start is complete.
    SignedInTree *signedInTree() const;

private:
    void render(const InitialState &state);
    QWidget *screenFor(const InitialState &state);
    QWidget *makeSignedInTree(const QString &userId);
    void replaceScreen(QWidget *screen);

    InitialCubit &m_cubit;
    LocaleService &m_locale;
    UserRepository &m_users;
    SignedInEnvironment m_signedIn;
    std::function<void()> m_closeApplication;
    std::optional<InitialState> m_shown;
    QPointer<QWidget> m_screen;
    Subscription m_subscription;
};

} // namespace dazz
