#pragma once

#include <chrono>
#include <functional>

#include <QPointer>

class QWidget;

namespace dazz {

// How long a switch between the light and the dark look takes on screen.
inline constexpr std::chrono::milliseconds kThemeFade{200};

// Cross-fades a switch of the look: a picture of the old look lies over `host` and fades out
// while the new look is already live beneath it, so clicks and typing reach the window at once.
// The host outlives it; UI thread.
class ThemeFade final
{
public:
    explicit ThemeFade(QWidget &host, std::chrono::milliseconds duration = kThemeFade);

    // Pictures the host, runs `switchLook`, then fades the picture out. A hidden or empty host
    // just switches.
    void run(const std::function<void()> &switchLook);

    // The picture on its way out, or null once the fade has ended.
    QWidget *picture() const { return m_picture; }

private:
    QWidget &m_host;
    std::chrono::milliseconds m_duration;
    QPointer<QWidget> m_picture;
};

} // namespace dazz
