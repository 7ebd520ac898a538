#pragma once

#include <QCoroTask>
#include <QUrl>

#include "utils/error.h"

namespace dazz {

// The platform could not open an address.
class UrlLaunchError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// Opens addresses in the applications the system picks for them (the URL-launching plugin).
// UI thread.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // Whether the system has something that may open it.
    virtual bool canLaunch(const QUrl &url) const = 0;
    // Throws UrlLaunchError when nothing could open it.
    virtual QCoro::Task<> openExternally(QUrl url) = 0;
};

// QDesktopServices behind the UrlLauncher interface; stateless.
UrlLauncher &systemUrlLauncher();

} // namespace dazz
