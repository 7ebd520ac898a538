#pragma once

#include <memory>

#include "blocs/project_editor_controller.h"
#include "desktop/shell/desktop_pages.h"

class QObject;

namespace dazz {

// What a kit editor controller of the signed-in user is built on: the user's kits, photos
// (none: covers fail, the rest edits) and the cover checker while kit check is on.
struct EditorControllerParts
{
    ProjectEditorServices services;
    // the checker `services` points to; it must outlive the controller
    std::unique_ptr<KitCoverChecker> checker;
};

EditorControllerParts editorControllerParts(UserScope &scope);
// Keeps `checker` as long as `owner` lives: as a child, it goes after the owner's members.
void keepCoverChecker(QObject *owner, std::unique_ptr<KitCoverChecker> checker);

// The kit editor the desktop projects flow opens, over the signed-in user's objects.
DesktopProjectEditorFactory desktopProjectEditorFactory();
// Offers to record a finished kit's leftovers over the navigator the editor stood on.
DesktopLeftoversOffer desktopLeftoversOffer();

} // namespace dazz
