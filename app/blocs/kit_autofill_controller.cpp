#include "blocs/kit_autofill_controller.h"

#include <QRegularExpression>

#include "utils/formatting_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

bool looksLikeLink(const QString &word)
{
    static const QRegularExpression scheme(u"^https?://"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression host(u"^(www\\.)?[^\\s/@.]+(\\.[^\\s/@.]+)+(/\\S*)?$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    if (scheme.match(word).hasMatch())
        return validateUrl(word);
    return host.match(word).hasMatch() && validateUrl(word);
}

} // namespace

std::optional<QString> KitAutofillController::linkIn(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression blanks(u"\\s+"_s);
    if (!trimmed.contains(blanks))
        return looksLikeLink(trimmed) ? std::optional(trimmed) : std::nullopt;
    static const QRegularExpression trailing(u"[.,;:!?)\\]}>\"']+$"_s);
    for (QString word : trimmed.split(blanks, Qt::SkipEmptyParts)) {
        word.remove(trailing);
        if (!word.isEmpty() && looksLikeLink(word))
            return word;
    }
    return std::nullopt;
}

} // namespace dazz
