/*
 * Hands addresses to the desktop through QDesktopServices and turns a refusal into UrlLaunchError.
 */
#include "utils/url_launcher.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

class DesktopUrlLauncher final : public UrlLauncher
{
public:
    // Checks only the form of the address; no application is looked up, so openExternally() may
    // still throw after a true here.
    bool canLaunch(const QUrl &url) const override { return url.isValid(); }

    QCoro::Task<> openExternally(QUrl url) override
    {
        if (!QDesktopServices::openUrl(url))
            throw UrlLaunchError(u"no application opened a %1 address"_s.arg(url.scheme()));
        co_return;
    }
};

} // namespace

QString UrlLaunchError::typeName() const
{
    return u"UrlLaunchError"_s;
}

UrlLauncher &systemUrlLauncher()
{
    // Built on the first call and shared by later ones.
    static DesktopUrlLauncher launcher;
    return launcher;
}

} // namespace dazz
