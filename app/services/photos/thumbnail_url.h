#pragma once

#include <QString>

namespace dazz {

// The URL of a stored photo's thumbnail: "_t" before the extension of the last path segment,
// for photos under "https://<photoHost>/" (and "http://" when the host is a loopback address,
// so the local stand-in's photos get thumbnails too). Anything else comes back unchanged.
QString thumbnailUrlFor(const QString &url, const QString &photoHost);

// Whether `host` ("name" or "name:port") names this machine.
bool isLoopbackHost(const QString &host);

} // namespace dazz
