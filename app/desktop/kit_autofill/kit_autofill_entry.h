#pragma once

#include <memory>

namespace dazz {

class KitAutofillController;
class ProjectEditorController;
class UserScope;

// The autofill of a new kit's editor, bound to `editor`, while the "dazzloom-kit-autofill" flag
// is on (read once); none otherwise. Pages come from the shop's public addresses only.
std::unique_ptr<KitAutofillController> kitAutofillFor(UserScope &scope,
                                                      ProjectEditorController &editor);

} // namespace dazz
