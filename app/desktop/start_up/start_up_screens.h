#pragma once

#include <optional>

#include <QString>

#include "desktop/start_up/signed_in_objects.h"
#include "services/desktop_access_service.h"

class QWidget;

namespace dazz {

class LocaleService;
class StartUpActions;
class UserRepository;
class UserScope;

// The screens the initial page shows for states whose pages live elsewhere. Each returns a new
// widget owned by `parent`.
QWidget *makeSignInScreen(StartUpActions &actions,
                          UserRepository &users,
                          std::optional<QString> email,
                          QWidget *parent);
QWidget *makeAccessScreen(StartUpActions &actions,
                          QString email,
                          std::optional<DesktopAccess> access,
                          QWidget *parent);
// Gives an access screen already shown its new answer, so its busy state and notice stay;
// false when `screen` is not an access screen.
bool updateAccessScreen(QWidget *screen, QString email, std::optional<DesktopAccess> access);
// The only page of the signed-in navigator, the desktop shell.
QWidget *makeDesktopShell(UserScope &scope,
                          const SignedInEnvironment &environment,
                          LocaleService &locale,
                          QWidget *parent);

} // namespace dazz
