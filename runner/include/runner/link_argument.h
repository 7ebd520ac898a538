#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace dazz::runner {

// The link a program was started with: the first argument that is an address with a scheme
// (how the system passes a link the app is registered for). Shared by the host, which hands it
// to a program already running, and the module, which opens it.
inline std::optional<QString> linkArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // a one-letter scheme is a Windows drive ("C://…" is a path, not a link)
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().size() > 1 && argument.contains(QStringLiteral("://")))
            return argument;
    }
    return std::nullopt;
}

} // namespace dazz::runner
