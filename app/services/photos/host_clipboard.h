#pragma once

#include <string>

#include <QCoroTask>

namespace dazz::engine {
class BinaryMessenger;
}

namespace dazz {

// The host's clipboard channel: the build's channel prefix and "/clipboard".
std::string clipboardChannelName();

// Whether the clipboard holds an image as far as the host program can tell: its answer to
// "hasImage" on the clipboard channel. No messenger, no handler on the host side, an error
// or an answer that is not a boolean all give false. Never throws.
QCoro::Task<bool> clipboardHasImage(engine::BinaryMessenger *messenger,
                                    std::string channelName = clipboardChannelName());

} // namespace dazz
