#pragma once

#include <optional>

#include <QCoroTask>
#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

namespace dazz {

// Which addresses the client may fetch on a shop's behalf: the pages of a fetch plan, each of
// their redirect hops and the cover pictures of a result. Keeps the backend, a page or a
// redirect from steering requests at the user's own machine or network. UI thread.
class ShopAddressPolicy
{
public:
    virtual ~ShopAddressPolicy() = default;
    // The address to connect to for `url`, one of those its name resolved to when it was
    // checked; none when `url` is refused. A fetch connects to exactly this address, so a
    // name that resolves differently a moment later cannot steer it. Never throws; an address
    // it cannot decide on is refused.
    virtual QCoro::Task<std::optional<QHostAddress>> admittedAddress(QUrl url) const = 0;
};

// https to a DNS name (no IP literal, "localhost", ".local" or ".internal" name) whose
// addresses are all public.
class PublicShopAddressPolicy final : public ShopAddressPolicy
{
public:
    QCoro::Task<std::optional<QHostAddress>> admittedAddress(QUrl url) const override;
};

// The addresses of `name` from the system's resolver; the result's error says why there are none.
// UI thread.
QCoro::Task<QHostInfo> lookUpHost(QString name);

// The part of the policy that needs no look-up: https and a name that may be public.
bool isPublicShopName(const QUrl &url);
// False for loopback, private, link-local, site-local, shared, multicast, reserved and
// unspecified addresses (IPv4, IPv6 and IPv4 inside IPv6: mapped and 6to4 count as the IPv4
// address they carry; the old IPv4-compatible form is refused), NAT64 prefixes and Teredo,
// whose real far end is hidden.
bool isPublicAddress(const QHostAddress &address);

} // namespace dazz
