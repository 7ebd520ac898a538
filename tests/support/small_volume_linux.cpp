#include <sched.h>
#include <sys/mount.h>

#include <QByteArray>
#include <QFile>

#include "small_volume.h"

namespace dazz::test {

SmallVolume::SmallVolume(const QString &folder, const char *size)
    : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray options = QByteArray("size=") + size;
    m_mounted = unshare(CLONE_NEWNS) == 0
                // the kernel ignores source and type for a propagation change; named, valgrind
                // does not take them for unaddressable
                && mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0
                && mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallVolume::~SmallVolume()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

} // namespace dazz::test
