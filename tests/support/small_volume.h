#pragma once

#include <QString>

namespace dazz::test {

// A volume of `size` (as tmpfs takes it: "256k") at the existing `folder` that only this thread
// sees, for as long as the object lives: a mount namespace of its own on Linux. mounted() is
// false where the system allows none (no privileges, and on Windows).
class SmallVolume
{
public:
    SmallVolume(const QString &folder, const char *size);
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;
    ~SmallVolume();

    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace dazz::test
