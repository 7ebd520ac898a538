#pragma once

#include <functional>
#include <string>

#include <QStringList>

class QWidget;

namespace dazz::engine {
class BinaryMessenger;
}

namespace dazz {

struct SignedInEnvironment;

// Changes what the signed-in tree is built from before the root view is made (the phone
// preview swaps the shell and the projects flow); none keeps the desktop's.
using SignedInLayout = std::function<void(SignedInEnvironment &)>;

// Fills `view` with the module's screens: the bundled fonts from `assetsPath`, the
// process-wide services, and the root view once they are ready. `messenger` is the host's
// (null: no host, so no update objects and no host crash DSN). The services go when `view`'s
// children do. UI thread; returns at once.
void startAppModule(QWidget &view,
                    engine::BinaryMessenger *messenger,
                    const std::string &assetsPath,
                    QStringList arguments,
                    SignedInLayout layout = {});

} // namespace dazz
