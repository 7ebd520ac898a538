#pragma once

#include <memory>

#include "engine/binary_messenger.h"

namespace dazz::engine {

// The two linked messengers of one engine, the host's side and the module's side. Messages and
// replies travel through the event loop of the thread that made the bridge. Once the bridge is
// gone, what is still on its way is dropped and late replies go nowhere.
class MessageBridge
{
public:
    MessageBridge();
    ~MessageBridge();
    MessageBridge(const MessageBridge &) = delete;
    MessageBridge &operator=(const MessageBridge &) = delete;

    BinaryMessenger &hostSide();
    BinaryMessenger &moduleSide();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl; // replies hold it weakly
};

} // namespace dazz::engine
