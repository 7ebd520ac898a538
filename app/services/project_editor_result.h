#pragma once

#include <optional>
#include <variant>

#include "models/project.h"

namespace dazz {

// The editor stored a new kit or wishlist item.
struct ProjectEditorInserted
{
    Project project;
};

// The editor saved a stored kit.
struct ProjectEditorUpdated
{
    // The kit went from the wishlist to the collection or back.
    bool movedBetweenLists = false;
    // Set when the save ended the kit as finished or abandoned.
    std::optional<Project> offerLeftoversFor;
};

struct ProjectEditorDeleted
{};

struct ProjectEditorCancelled
{};

// How the kit editor ended, as it reports to ProjectsFlow::onEditorFinished.
using ProjectEditorResult = std::variant<ProjectEditorInserted,
                                         ProjectEditorUpdated,
                                         ProjectEditorDeleted,
                                         ProjectEditorCancelled>;

} // namespace dazz
