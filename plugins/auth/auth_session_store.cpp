/*
 * Keeps one signed-in session, the user's details and the refresh token, as a JSON file at the
 * path given to the constructor. save() writes the version, the user and the token in the layout
 * that load() expects, so the two must change together. load() answers an unreadable or damaged
 * file with a logged warning and an empty result, while save() and clear() throw Error when the
 * file system refuses.
 */
#include "auth/auth_session_store.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "utils/bounded_json.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

// load() refuses any other number, so raising it makes existing files count as damaged and their
// users start signed out.
constexpr int kFormatVersion = 1;
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                         | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Throws when the value is not a string, which load() turns into its damaged-file result.
QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

AuthSessionStore::AuthSessionStore(QString filePath)
    : m_filePath(std::move(filePath))
{}

QString AuthSessionStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + u"/DazzLoom/auth_session.json"_s;
}

std::optional<StoredAuthSession> AuthSessionStore::load() const
{
    QFile file(m_filePath);
    // No file is the normal signed-out state, so nothing is logged.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        logger().warning(u"auth session: cannot read %1: %2"_s.arg(m_filePath, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const Json json = parseBoundedJsonOrDiscarded(bytes, kSmallJsonBytes, "the session file");
    try {
        // A discarded parse result is not an object, so it is refused here too. at() throws on a
        // missing key, and that lands in the same catch below.
        if (!json.is_object() || json.at("version").get<int>() != kFormatVersion)
            throw std::invalid_argument("unknown format");
        StoredAuthSession session;
        const Json &user = json.at("user");
        session.user.uid = text(user.at("uid"));
        // An absent email and a null one both leave the field unset; save() writes null for an
        // unset one.
        if (user.contains("email") && !user.at("email").is_null())
            session.user.email = text(user.at("email"));
        session.user.isAnonymous = user.at("isAnonymous").get<bool>();
        for (const auto &provider : user.at("providerIds"))
            session.user.providerIds.append(text(provider));
        session.refreshToken = text(json.at("refreshToken"));
        if (session.user.uid.isEmpty() || session.refreshToken.isEmpty())
            throw std::invalid_argument("empty session");
        return session;
    } catch (const std::exception &) {
        // the parser's message could quote the file, and with it the token
        logger().warning(u"auth session: %1 is damaged; starting signed out"_s.arg(m_filePath));
        return std::nullopt;
    }
}

void AuthSessionStore::save(const StoredAuthSession &session) const
{
    // Started as an array because a default Json is null: without providers the file then holds []
    // instead of null.
    Json providers = Json::array();
    for (const QString &provider : session.user.providerIds)
        providers.push_back(provider.toStdString());
    const Json json = {
        {"version", kFormatVersion},
        {"user",
         {{"uid", session.user.uid.toStdString()},
          {"email", session.user.email ? Json(session.user.email->toStdString()) : Json(nullptr)},
          {"isAnonymous", session.user.isAnonymous},
          {"providerIds", providers}}},
        {"refreshToken", session.refreshToken.toStdString()},
    };
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(u"cannot create the folder of %1"_s.arg(m_filePath));
    // QSaveFile writes to a temporary file and commit() moves it over the target, so a failure
    // before then leaves the previous session in place.
    QSaveFile file(m_filePath);
    // owner-only before the first byte of the token is written
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
        throw Error(u"cannot write %1: %2"_s.arg(m_filePath, file.errorString()));
    const QByteArray bytes = QByteArray::fromStdString(json.dump(2));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(u"cannot write %1: %2"_s.arg(m_filePath, file.errorString()));
    // QSaveFile keeps the mode of a file it replaces; an older, wider file is narrowed here
    if ((QFile::permissions(m_filePath) & kOthers) != 0
        && !QFile::setPermissions(m_filePath, kOwnerOnly)) {
        throw Error(u"cannot restrict the permissions of %1"_s.arg(m_filePath));
    }
}

void AuthSessionStore::clear() const
{
    // Clearing twice is fine: a file that is already gone is not an error.
    QFile file(m_filePath);
    if (file.exists() && !file.remove())
        throw Error(u"cannot remove %1: %2"_s.arg(m_filePath, file.errorString()));
}

} // namespace dazz
