#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "styles/color_scheme_source.h"

class QDBusVariant;

namespace dazz {

// The desktop portal's "color-scheme" appearance setting (1 dark, 2 light, 0 no preference),
// read without blocking and followed through the portal's change signal. Answers on the UI
// thread; a bus without the portal gives no preference. UI thread.
class PortalColorScheme final : public QObject, public ColorSchemeSource
{
    Q_OBJECT
public:
    static constexpr auto kService = "org.freedesktop.portal.Desktop";

    PortalColorScheme(QDBusConnection bus, QString service);

    void start(std::function<void(SchemeAnswer dark)> answer) override;
    void refresh() override;

private Q_SLOTS:
    // QtDBus connects signals only to slots named by their signature.
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void answer(SchemeAnswer dark);

    QDBusConnection m_bus;
    QString m_service;
    std::function<void(SchemeAnswer dark)> m_answer;
};

} // namespace dazz
