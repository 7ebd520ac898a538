#include "small_volume.h"

// Windows has no volume a test could make without privileges; the tests that need one skip.

namespace dazz::test {

SmallVolume::SmallVolume(const QString &folder, const char *)
    : m_folder(folder)
{}

SmallVolume::~SmallVolume() = default;

} // namespace dazz::test
