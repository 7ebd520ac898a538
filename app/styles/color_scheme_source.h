#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace dazz {

// What the platform says of its colour scheme: true for dark, false for light, none when it
// states no preference or cannot be asked.
using SchemeAnswer = std::optional<bool>;

// The platform's colour-scheme setting and its changes. Each reading is handed to the callback
// given to `start`, which may run on any thread until the source is destroyed; the destructor
// waits for a running callback.
class ColorSchemeSource
{
public:
    virtual ~ColorSchemeSource() = default;
    virtual void start(std::function<void(SchemeAnswer dark)> answer) = 0;
    // Reads the setting again (the platform said its look changed).
    virtual void refresh() = 0;
};

// The platform's own: the desktop portal's "color-scheme" on Linux, "AppsUseLightTheme" in the
// registry on Windows.
std::unique_ptr<ColorSchemeSource> platformColorSchemeSource();

} // namespace dazz
