/*
 * Holds one process-wide value, created with default addresses on first use; a later set shows
 * through references already handed out.
 */
#include "l10n/text_settings.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

TextSettings &current()
{
    static TextSettings settings{u"dazzloom.app"_s, u"support@dazzloom.app"_s};
    return settings;
}

} // namespace

void setTextSettings(TextSettings settings)
{
    current() = std::move(settings);
}

const TextSettings &textSettings()
{
    return current();
}

} // namespace dazz
