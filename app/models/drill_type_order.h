#pragma once

#include <array>

#include "models/project_enums.h"

namespace dazz {

// Every drill type, in the order lists and ties go by. A copy in each file (internal linkage):
// mingw-w64's g++ 12 puts the one shared copy of an inline variable in writable data in some
// files and in read-only data in others, and its linker then takes the two for clashing
// definitions.
constexpr std::array kDrillTypes{DrillType::Round,
                                 DrillType::Square,
                                 DrillType::Special,
                                 DrillType::CrystalRound,
                                 DrillType::CrystalSquare,
                                 DrillType::CrystalSpecial};

} // namespace dazz
