#pragma once

#include <variant>

#include <QString>

namespace dazz {

// Why a kit could not be inserted: an unexpected failure (with its text form) or missing
// permissions. The local database never gives one; callers treat any as "not saved".
struct FirestoreError
{
    struct Unexpected
    {
        QString error;
        bool operator==(const Unexpected &) const = default;
    };

    struct InsufficientPermissions
    {
        bool operator==(const InsufficientPermissions &) const = default;
    };

    static FirestoreError unexpected(QString error) { return {Unexpected{std::move(error)}}; }

    static FirestoreError insufficientPermissions() { return {InsufficientPermissions{}}; }

    // "FirestoreError.unexpected(exception: <error>)" or "FirestoreError.insufficientPermissions()"
    QString toString() const;
    bool operator==(const FirestoreError &) const = default;

    std::variant<Unexpected, InsufficientPermissions> kind;
};

} // namespace dazz
