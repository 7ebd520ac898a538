#pragma once

#include <array>

#include "models/project_enums.h"

namespace dazz {

// Every drill type, in the order lists and ties go by.
inline constexpr std::array kDrillTypes{DrillType::Round,
                                        DrillType::Square,
                                        DrillType::Special,
                                        DrillType::CrystalRound,
                                        DrillType::CrystalSquare,
                                        DrillType::CrystalSpecial};

} // namespace dazz
