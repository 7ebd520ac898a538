#pragma once

#include <optional>

#include <QString>

#include "repos/auth_client.h"

namespace dazz {

// What survives a restart: the signed-in user and its refresh token (never the ID token).
struct StoredAuthSession
{
    AuthUser user;
    QString refreshToken;
    bool operator==(const StoredAuthSession &) const = default;
};

// Keeps the session in one JSON file readable and writable by its owner only. The refresh
// token is a secret: it never reaches a log or an error message. UI thread.
class AuthSessionStore
{
public:
    explicit AuthSessionStore(QString filePath);

    // <config dir>/DazzLoom/auth_session.json, beside the app's config file.
    static QString defaultFilePath();

    const QString &filePath() const { return m_filePath; }

    // None when there is no file; an unreadable or damaged one is logged and counts as none.
    std::optional<StoredAuthSession> load() const;
    // Throws dazz::Error when the file cannot be written.
    void save(const StoredAuthSession &session) const;
    // Throws dazz::Error when an existing file cannot be removed.
    void clear() const;

private:
    QString m_filePath;
};

} // namespace dazz
