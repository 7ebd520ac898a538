#include "services/kit_autofill/shop_address_policy.h"

#include <coroutine>

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>

#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Holds pointers only, so there is nothing to destroy: g++ 12 destroys an aggregate temporary
// built inside a co_await full-expression at the wrong address.
struct HostLookup
{
    const QString *name;
    QHostInfo *result;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) const
    {
        QHostInfo *const into = result;
        QHostInfo::lookupHost(
            *name, QCoreApplication::instance(), [into, handle](const QHostInfo &info) {
                *into = info;
                handle.resume();
            });
    }

    void await_resume() const noexcept {}
};

bool inRange(const QHostAddress &address, const char *range)
{
    return address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(range)));
}

} // namespace

bool isPublicShopName(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty())
        return false;
    const QString host = url.host().toLower();
    if (!QHostAddress(host).isNull() || host.startsWith(u'['))
        return false;
    if (host == u"localhost"_s || host.endsWith(u".localhost"_s) || host.endsWith(u".local"_s)
        || host.endsWith(u".internal"_s)) {
        return false;
    }
    // a bare label ("intranet") resolves through the local search domains
    return host.contains(u'.');
}

bool isPublicAddress(const QHostAddress &address)
{
    if (address.isNull())
        return false;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        const QHostAddress plain(v4);
        static const char *const blocked[] = {
            "0.0.0.0/8",
            "10.0.0.0/8",
            "100.64.0.0/10",
            "127.0.0.0/8",
            "169.254.0.0/16",
            "172.16.0.0/12",
            "192.0.0.0/24",
            "192.0.2.0/24",
            "192.88.99.0/24", // the 6to4 relays' anycast: a tunnel's far end, not the shop
            "192.168.0.0/16",
            "198.18.0.0/15",
            "198.51.100.0/24",
            "203.0.113.0/24",
            "224.0.0.0/4",
            "240.0.0.0/4",
        };
        for (const char *range : blocked) {
            if (inRange(plain, range))
                return false;
        }
        return true;
    }
    static const char *const blocked[] = {
        "::/96", // unspecified, loopback and IPv4-compatible (::127.0.0.1)
        "64:ff9b::/96",
        "64:ff9b:1::/48", // local NAT64
        "100::/64",
        "2001::/32", // Teredo: the tunnel's far end is not what the address shows
        "2001:db8::/32",
        "fc00::/7",
        "fe80::/10",
        "fec0::/10", // site-local
        "ff00::/8",
    };
    for (const char *range : blocked) {
        if (inRange(address, range))
            return false;
    }
    // 6to4 carries an IPv4 address in its second to fourth 16 bits: it counts as that one
    if (inRange(address, "2002::/16")) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        const quint32 embedded = (quint32(bytes[2]) << 24) | (quint32(bytes[3]) << 16)
                                 | (quint32(bytes[4]) << 8) | quint32(bytes[5]);
        return isPublicAddress(QHostAddress(embedded));
    }
    return true;
}

QCoro::Task<QHostInfo> lookUpHost(QString name)
{
    QHostInfo info;
    co_await HostLookup{&name, &info};
    co_return info;
}

QCoro::Task<std::optional<QHostAddress>> PublicShopAddressPolicy::admittedAddress(QUrl url) const
{
    if (!isPublicShopName(url))
        co_return std::nullopt;
    const QHostInfo info = co_await lookUpHost(url.host());
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        logger().warning(u"Kit autofill could not look up %1"_s.arg(url.host()));
        co_return std::nullopt;
    }
    // a name that also resolves to a local address is no shop's, whichever one is taken
    for (const QHostAddress &address : info.addresses()) {
        if (!isPublicAddress(address)) {
            logger().warning(u"Kit autofill refused %1: not a public address"_s.arg(url.host()));
            co_return std::nullopt;
        }
    }
    co_return info.addresses().constFirst();
}

} // namespace dazz
