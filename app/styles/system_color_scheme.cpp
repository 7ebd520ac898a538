#include "styles/system_color_scheme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

namespace dazz {

SystemColorScheme::SystemColorScheme(std::unique_ptr<ColorSchemeSource> source,
                                     bool fallback,
                                     QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_fallback(fallback)
{
    // a reading on this thread (the first one on Windows) is taken at once, so the first theme
    // already has it; one from the source's own thread is posted here
    QThread *home = thread();
    m_source->start([this, home](SchemeAnswer answer) {
        if (QThread::currentThread() == home) {
            take(answer);
        } else {
            QMetaObject::invokeMethod(
                this, [this, answer] { take(answer); }, Qt::QueuedConnection);
        }
    });
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

SystemColorScheme::~SystemColorScheme()
{
    // its thread ends before the object its readings are posted to
    m_source.reset();
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    // Qt 6.4 tells of a new platform look only by these events, which our own palette changes
    // send too; a reading that is unchanged changes nothing
    const bool newLook = event->type() == QEvent::ThemeChange
                         || (event->type() == QEvent::ApplicationPaletteChange
                             && watched == QCoreApplication::instance());
    if (newLook && !m_refreshQueued) {
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshQueued = false;
            m_source->refresh();
        });
    }
    return QObject::eventFilter(watched, event);
}

void SystemColorScheme::take(SchemeAnswer answer)
{
    const bool before = prefersDark();
    m_answer = answer;
    if (prefersDark() != before)
        Q_EMIT changed();
}

} // namespace dazz
