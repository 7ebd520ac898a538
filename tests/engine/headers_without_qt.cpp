#include "engine/binary_messenger.h"
#include "engine/engine_project.h"
#include "engine/message_bridge.h"
#include "engine/method_channel.h"
#include "engine/method_codec.h"
#include "engine/module.h"
#include "engine/plugin_registry.h"
#include "engine/system.h"
#include "engine/value.h"
#include "engine/view_controller.h"

#ifdef QT_VERSION
#error "an engine header pulled in Qt"
#endif
