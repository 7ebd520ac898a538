#pragma once

#include <optional>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/projects_bloc.h"
#include "list_fakes.h"
#include "utils/user_scope.h"

namespace dazz::test {

// The fakes a kit page finds in its scope, filled in as the scope makes them.
struct KitPageFakes
{
    FakeKitListSource *source = nullptr;
    FakePersonTags *tags = nullptr;
    FakeListPreferences *preferences = nullptr;
    // the stored view choice the preferences answer with, read when they are made
    std::optional<bool> storedGrid;
};

// Registers the signed-in objects the kit pages find, other than the projects flow: the kit
// lists, the person's tags (off) and the list preferences as fakes, the real ProjectsBloc
// watching them, and the selection. `fakes` must outlive the scope.
inline void registerKitPageObjects(UserScope &scope, KitPageFakes &fakes)
{
    scope.registerFactory<KitListSource>([&fakes](UserScope &) {
        auto source = std::make_unique<FakeKitListSource>();
        fakes.source = source.get();
        return source;
    });
    scope.registerFactory<PersonTagsView>([&fakes](UserScope &) {
        auto tags = std::make_unique<FakePersonTags>();
        tags->enabled = false;
        fakes.tags = tags.get();
        return tags;
    });
    scope.registerFactory<ListPreferences>([&fakes](UserScope &) {
        auto preferences = std::make_unique<FakeListPreferences>();
        preferences->projectsGrid = fakes.storedGrid;
        fakes.preferences = preferences.get();
        return preferences;
    });
    scope.registerFactory<ProjectsBloc>(
        [](UserScope &s) {
            auto bloc = std::make_unique<ProjectsBloc>(
                s.get<KitListSource>(), s.get<PersonTagsView>(), s.get<ListPreferences>());
            bloc->watchAllStarted();
            return bloc;
        },
        [](ProjectsBloc &bloc) { bloc.close(); });
    scope.registerFactory<DesktopSelectionCubit>(
        [](UserScope &) { return std::make_unique<DesktopSelectionCubit>(); });
}

} // namespace dazz::test
