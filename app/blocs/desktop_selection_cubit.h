#pragma once

#include <optional>

#include <QString>

#include "utils/state_holder.h"

namespace dazz {

// The kit shown in detail on the desktop pages.
struct DesktopSelection
{
    QString documentId;
    bool isWishList = false;
    bool operator==(const DesktopSelection &) const = default;
};

// The desktop frame's selected kit, or none. One per signed-in tree, closed with it, so every
// sign-in starts with nothing selected. UI thread only.
class DesktopSelectionCubit final : public StateHolder<std::optional<DesktopSelection>>
{
public:
    DesktopSelectionCubit()
        : StateHolder(std::nullopt)
    {}

    void select(QString documentId, bool isWishList)
    {
        emit(DesktopSelection{std::move(documentId), isWishList});
    }

    void clear() { emit(std::nullopt); }
};

} // namespace dazz
