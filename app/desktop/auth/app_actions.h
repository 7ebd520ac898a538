#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "utils/url_launcher.h"

class QDialog;
class QWidget;

namespace dazz {
class AnalyticsManager;
class AppLocalizations;
class StartUpActions;

// Asks before signing out; "Yes" starts the logout and closes the question at once. Opened,
// never exec()ed; returns the dialog.
QDialog *confirmLogout(QWidget *parent, StartUpActions &actions);

// The support mail: the product's "Desktop Support" subject and a body that leaves three
// empty lines for the user's message above the product name and version.
QUrl supportMailUrl(const QString &supportEmail,
                    const QString &version,
                    const AppLocalizations &l10n);

// Opens the support mail in the user's mail program; shows "Email Error" when none opens.
QCoro::Task<> contactSupport(QWidget *parent,
                             QString version,
                             QString supportEmail,
                             AnalyticsManager &analytics,
                             UrlLauncher &launcher);

// Opens the maker's social page in its own application, else in the browser.
QCoro::Task<>
openFacebookPage(QUrl appUrl, QUrl webUrl, AnalyticsManager &analytics, UrlLauncher &launcher);

// The desktop's way to the social page: its web address in the browser (a desktop has no
// app for the phone's own link); says so on `from` when no browser opens it.
QCoro::Task<> openSocialPageInBrowser(QWidget *from,
                                      QUrl webUrl,
                                      AnalyticsManager &analytics,
                                      UrlLauncher &launcher);

} // namespace dazz
