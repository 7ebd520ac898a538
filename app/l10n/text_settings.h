#pragma once

#include <QString>

namespace dazz {

// Addresses some texts name; settings of the build, the same in every language.
struct TextSettings
{
    QString websiteAddress; // a host name without a scheme
    QString supportEmail;
    bool operator==(const TextSettings &) const = default;
};

// Set once at start-up, before any screen shows; UI thread only.
void setTextSettings(TextSettings settings);
const TextSettings &textSettings();

} // namespace dazz
