#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dazz::runner {

// One running program per user: its data lives in one database, which two programs must not
// share. The first start listens on a local socket named after the user's data folder; a later
// start hands its link (or nothing, for a plain start) to it and exits before it makes any
// window or opens any user data. Only the same system user can connect. UI thread.
class InstanceLinks
{
public:
    // The longest link a later start may hand over; anything longer is dropped.
    static constexpr std::size_t kMaxLinkBytes = 8 * 1024;

    // The socket's name for this system user and data folder.
    static std::string defaultName();

    // Becomes the running program, or hands `arguments`' link to the one already running and
    // returns null: the caller then exits with 0. A socket left by a program that ended
    // abnormally is replaced.
    static std::unique_ptr<InstanceLinks> claim(const std::string &name,
                                                const std::vector<std::string> &arguments);

    // The first argument that is an address with a scheme, as the system passes a link; "" when
    // there is none.
    static std::string linkOf(const std::vector<std::string> &arguments);

    virtual ~InstanceLinks() = default;

    // Each later start reaches `receiver` with its link ("" for a plain start); those that
    // came before a receiver was set are delivered to it at once, in order.
    virtual void setReceiver(std::function<void(const std::string &link)> receiver) = 0;
    // Runs at each later start before its link is passed on: brings the window to the front.
    virtual void setRaiser(std::function<void()> raiser) = 0;

    // The running program's, for the deep-link plugin; null when none claimed.
    static InstanceLinks *current();
};

} // namespace dazz::runner
