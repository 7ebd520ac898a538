/*
 * Reads the desktop's light or dark preference from the settings portal over D-Bus and passes it
 * to the callback given to start. Starting subscribes to the change signal and then requests the
 * current value; replies and signals are both unwrapped by the same function and leave through
 * answer. Without a usable session bus the callback gets an empty answer.
 */
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>

#include "styles/portal_color_scheme.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace portal_scheme_detail {
namespace {

const auto kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const auto kSettingsInterface = u"org.freedesktop.portal.Settings"_s;
const auto kAppearance = u"org.freedesktop.appearance"_s;
const auto kColorScheme = u"color-scheme"_s;

// The portal's Read wraps the value in a second variant; its newer ReadOne and the change
// signal do not.
SchemeAnswer portalSchemeFrom(QVariant value)
{
    // Peels off every wrapper, so one or two layers lead to the same plain value.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // 1 means dark and 2 light; 0, any other number and a value that is no number count as no
    // preference.
    if (!ok || (scheme != 1 && scheme != 2))
        return std::nullopt;
    return scheme == 1;
}

// Stands in when there is no bus to ask: it answers once, inside start, and has nothing to read
// again.
class NoColorSchemeSource final : public ColorSchemeSource
{
public:
    void start(std::function<void(SchemeAnswer dark)> answer) override { answer(std::nullopt); }

    void refresh() override {}
};

} // namespace
} // namespace portal_scheme_detail

using namespace portal_scheme_detail;

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QString service)
    : m_bus(std::move(bus))
    , m_service(std::move(service))
{}

void PortalColorScheme::start(std::function<void(SchemeAnswer dark)> answer)
{
    // Stored before anything else, since every later reading is delivered through it.
    m_answer = std::move(answer);
    if (!m_bus.isConnected()) {
        m_answer(std::nullopt);
        return;
    }
    // Subscribing before the first read means a change made in between is still reported.
    m_bus.connect(m_service,
                  kPortalPath,
                  kSettingsInterface,
                  u"SettingChanged"_s,
                  this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    refresh();
}

void PortalColorScheme::refresh()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage read =
        QDBusMessage::createMethodCall(m_service, kPortalPath, kSettingsInterface, u"Read"_s);
    read << kAppearance << kColorScheme;
    // asynchronous: a portal that is slow to start must not hold up the first window
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    // With this object as context, the handler no longer runs once it is destroyed; the watcher is
    // its child and goes with it.
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            // Deferred because the watcher is still emitting the signal being handled.
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            // An error reply, for example when no portal is running, counts as no preference.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                answer(std::nullopt);
                return;
            }
            answer(portalSchemeFrom(reply.arguments().constFirst()));
        });
}

void PortalColorScheme::settingChanged(const QString &group,
                                       const QString &key,
                                       const QDBusVariant &value)
{
    // The signal reports changes of other settings too, so both group and key must match.
    if (group == kAppearance && key == kColorScheme)
        answer(portalSchemeFrom(value.variant()));
}

void PortalColorScheme::answer(SchemeAnswer dark)
{
    // Empty until start has run; a refresh before that has nobody to tell.
    if (m_answer)
        m_answer(dark);
}

std::unique_ptr<ColorSchemeSource> platformColorSchemeSource()
{
    // without a bus address libdbus may launch a bus of its own that outlives the app
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty address is acceptable if the socket named "bus" exists in the runtime directory.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (runtime.isEmpty() || !QFileInfo::exists(runtime + u"/bus"_s)))
        return std::make_unique<NoColorSchemeSource>();
    return std::make_unique<PortalColorScheme>(QDBusConnection::sessionBus(),
                                               QString::fromLatin1(PortalColorScheme::kService));
}

} // namespace dazz
