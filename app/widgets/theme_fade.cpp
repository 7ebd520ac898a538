#include "widgets/theme_fade.h"

#include <QPixmap>
#include <QWidget>

#include "widgets/opacity_fade.h"

using namespace Qt::StringLiterals;

namespace dazz {

ThemeFade::ThemeFade(QWidget &host, std::chrono::milliseconds duration)
    : m_host(host)
    , m_duration(duration)
{}

void ThemeFade::run(const std::function<void()> &switchLook)
{
    if (!m_host.isVisible() || m_host.size().isEmpty()) {
        switchLook();
        return;
    }
    // a switch during a fade pictures what is on screen, the fading picture included, so one
    // picture is enough
    const QPixmap before = m_host.grab();
    delete m_picture;
    switchLook();
    m_picture = fadeOutPicture(before, &m_host, m_host.rect(), m_duration, u"themeFade"_s);
}

} // namespace dazz
