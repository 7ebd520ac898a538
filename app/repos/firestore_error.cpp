/*
 * Renders the error in kind as text: Unexpected includes its own message, anything else reads as
 * insufficient permissions.
 */
#include "repos/firestore_error.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString FirestoreError::toString() const
{
    if (const auto *failure = std::get_if<Unexpected>(&kind))
        return u"FirestoreError.unexpected(exception: "_s + failure->error + u")"_s;
    return u"FirestoreError.insufficientPermissions()"_s;
}

} // namespace dazz
