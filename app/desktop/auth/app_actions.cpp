#include "desktop/auth/app_actions.h"

#include <memory>

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/start_up_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/message_dialog.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "services/analytics_manager.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Watches a logout that the dialog started: an error raised before its first wait is the
// dialog's to show; later ones belong to the start-up state machine.
QCoro::Task<>
runLogout(StartUpActions *actions, std::shared_ptr<bool> started, QPointer<QDialog> dialog)
{
    try {
        co_await actions->logout();
    } catch (const std::exception &e) {
        if (*started) {
            logger().error(u"logout failed: "_s + describeException(e));
            co_return;
        }
        *started = true;
        if (dialog) {
            dialog->setProperty("logoutFailed", true);
            showMessageDialog(dialog, currentLocalizations().logoutError(), describeException(e));
        }
    }
}

// Whether the launcher opened `url`. A failure is logged with `what` (a warning, or only
// information where another way is tried next) and goes no further.
QCoro::Task<bool>
tryOpeningExternally(UrlLauncher &launcher, QUrl url, const char *what, bool fallbackFollows)
{
    try {
        co_await launcher.openExternally(url);
        co_return true;
    } catch (const std::exception &e) {
        const QString line = QString::fromUtf8(what) + u" did not open: "_s + describeException(e);
        if (fallbackFollows)
            logger().info(line);
        else
            logger().warning(line);
    }
    co_return false;
}

// The layer over the whole window: signing out takes the signed-in screens and their
// layers with it, but the question stays to show a failure.
OverlayLayer *outermostLayer(QWidget *from)
{
    QWidget *window = from ? from->window() : nullptr;
    if (!window)
        return nullptr;
    OverlayLayer *found = nullptr;
    int foundDepth = 0;
    for (OverlayLayer *layer : window->findChildren<OverlayLayer *>()) {
        int depth = 0;
        for (const QWidget *w = layer; w != window; w = w->parentWidget())
            ++depth;
        if (!found || depth < foundDepth) {
            found = layer;
            foundDepth = depth;
        }
    }
    return found;
}

} // namespace

QDialog *confirmLogout(QWidget *parent, StartUpActions &actions)
{
    const AppLocalizations &l10n = currentLocalizations();
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"confirmLogoutDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *title = new QLabel(l10n.confirmLogout(), dialog);
    title->setObjectName(u"confirmLogoutTitle"_s);
    setTextRole(title, TextRole::TitleMedium);
    auto *cancel = new QPushButton(l10n.cancel(), dialog);
    cancel->setObjectName(u"cancelButton"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    auto *yes = new QPushButton(l10n.yes(), dialog);
    yes->setObjectName(u"yesButton"_s);
    setButtonVariant(yes, ButtonVariant::Text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(yes);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    column->addWidget(title);
    column->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, [dialog, &actions] {
        auto started = std::make_shared<bool>(false);
        dialog->setProperty("logoutFailed", false);
        // the task runs at once up to its first wait, so an immediate error is known here
        const QPointer<QDialog> shown(dialog);
        QCoro::Task<> logout = runLogout(&actions, started, dialog);
        // a sign-out that completes at once removes the signed-in screens, and may take the
        // dialog with them
        const bool failedAtOnce = shown && shown->property("logoutFailed").toBool();
        *started = true;
        fireAndForget(std::move(logout), u"logout from the confirmation"_s);
        if (shown && !failedAtOnce)
            shown->accept();
    });
    // in the window, as the app's other questions, where the window has overlays
    if (OverlayLayer *layer = outermostLayer(parent)) {
        QFrame *frame = overlaySurface(u"confirmLogoutFrame"_s, u"pageDialog"_s, dialog);
        dialog->setWindowFlags(Qt::Widget);
        dialog->show();
        OverlayRoute *route = pushDialogOverlay(*layer,
                                                u"Confirm Logout"_s,
                                                BarrierRule::Dismiss,
                                                frame,
                                                kPageDialogMaxSize,
                                                kPageDialogInset);
        QObject::connect(dialog, &QDialog::finished, route, [route] { route->pop(); });
        return dialog;
    }
    dialog->open();
    return dialog;
}

QUrl supportMailUrl(const QString &supportEmail,
                    const QString &version,
                    const AppLocalizations &l10n)
{
    const QString body = u"\n\n\nDazzLoom\n"_s + l10n.versionFormat(version);
    const QString subject = l10n.appTitle() + u" Desktop Support"_s;
    const QString address = u"mailto:"_s + supportEmail + u"?subject="_s
                            + QString::fromLatin1(QUrl::toPercentEncoding(subject)) + u"&body="_s
                            + QString::fromLatin1(QUrl::toPercentEncoding(body));
    return QUrl(address, QUrl::StrictMode);
}

QCoro::Task<> contactSupport(QWidget *parent,
                             QString version,
                             QString supportEmail,
                             AnalyticsManager &analytics,
                             UrlLauncher &launcher)
{
    const QPointer<QWidget> owner(parent);
    analytics.supportTapped();
    const QUrl url = supportMailUrl(supportEmail, version, currentLocalizations());
    const bool opened = co_await tryOpeningExternally(launcher, url, "support mail", false);
    if (opened) {
        analytics.supportEmailSent();
        co_return;
    }
    if (owner) {
        const AppLocalizations &l10n = currentLocalizations();
        showMessageDialog(owner, l10n.emailError(), l10n.emailErrorMessage());
    }
}

QCoro::Task<>
openFacebookPage(QUrl appUrl, QUrl webUrl, AnalyticsManager &analytics, UrlLauncher &launcher)
{
    // no application for the page's own link: the browser it is
    bool opened = co_await tryOpeningExternally(launcher, appUrl, "social page app link", true);
    if (!opened)
        opened = co_await tryOpeningExternally(launcher, webUrl, "social page", false);
    // a second failure of the web address passes on and sends no event
    if (!opened)
        co_await launcher.openExternally(webUrl);
    analytics.facebookPageOpenTapped();
}

QCoro::Task<> openSocialPageInBrowser(QWidget *from,
                                      QUrl webUrl,
                                      AnalyticsManager &analytics,
                                      UrlLauncher &launcher)
{
    const QPointer<QWidget> owner(from);
    const bool opened = co_await tryOpeningExternally(launcher, webUrl, "social page", false);
    if (opened) {
        analytics.facebookPageOpenTapped();
        co_return;
    }
    if (owner)
        showSnackBar(owner, currentLocalizations().couldNotOpenUrl(webUrl.toDisplayString()));
}

} // namespace dazz
