#pragma once

#include <functional>

#include <QWidget>

#include "desktop/start_up/signed_in_objects.h"
#include "utils/user_scope.h"

namespace dazz {

class AppNavigator;
class LocaleService;

// Everything of one signed-in user: the per-user objects and the navigator over the desktop
// shell. Removing the tree removes the pages first, then releases the objects innermost first,
// all before the widget is gone, so the database can close right after. UI thread.
class SignedInTree final : public QWidget
{
    Q_OBJECT
public:
    SignedInTree(QString userId,
                 const SignedInEnvironment &environment,
                 LocaleService &locale,
                 std::function<void()> closeApplication,
                 QWidget *parent = nullptr);
    ~SignedInTree() override;

    const QString &userId() const { return m_scope.userId(); }

    UserScope &scope() { return m_scope; }

    AppNavigator &navigator() { return *m_navigator; }

private:
    UserScope m_scope;
    AppNavigator *m_navigator = nullptr;
};

} // namespace dazz
