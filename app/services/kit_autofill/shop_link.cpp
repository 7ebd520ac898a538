/*
 * Picks one candidate link out of free text with regular expressions, then lets QUrl judge it. The
 * candidate string itself is returned, not the parsed URL, so the user's spelling of the address
 * survives.
 */
#include "services/kit_autofill/shop_link.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace dazz {

std::optional<QString> shopLinkIn(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression blank(u"\\s"_s);
    QString candidate;
    if (trimmed.contains(blank)) {
        static const QRegularExpression inText(u"https?://\\S+"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression closing(u"[.,;:!?)\\]'\"]+$"_s);
        const QRegularExpressionMatch match = inText.match(trimmed);
        if (!match.hasMatch())
            return std::nullopt;
        candidate = match.captured(0);
        candidate.remove(closing);
    } else {
        // Without a scheme at least one dot is needed: "shop.com/a" passes, "kit" does not.
        static const QRegularExpression whole(
            u"^(https?://\\S+|[a-z0-9-]+(\\.[a-z0-9-]+)+(:\\d+)?([/?#]\\S*)?)$"_s,
            QRegularExpression::CaseInsensitiveOption);
        if (!whole.match(trimmed).hasMatch())
            return std::nullopt;
        candidate = trimmed;
    }
    if (!candidate.contains(u"://"_s))
        candidate = u"https://"_s + candidate;
    static const QRegularExpression topLevel(u"\\.[a-z]{2,}$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || !topLevel.match(url.host()).hasMatch())
        return std::nullopt;
    return candidate;
}

} // namespace dazz
