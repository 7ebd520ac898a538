/*
 * Turns a project path into an absolute one and opens the module there as a shared library,
 * returning its entry point or a message about the step that failed. The file check, the load and
 * the symbol lookup run in that order, and the first failure ends the call.
 */
#include "module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace dazz::engine::detail {

QString resolveProjectPath(const std::string &path)
{
    const QString given = QString::fromStdString(path);
    if (QDir::isAbsolutePath(given))
        return QDir::cleanPath(given);
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(given));
}

LoadedModule loadModule(const QString &path)
{
    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    LoadedModule failed;
    if (!QFileInfo(path).isFile()) {
        failed.errorMessage = "the application module is missing: ";
        failed.errorMessage += shown;
        return failed;
    }
    // QLibrary's destructor does not unload, so the module stays mapped after this local object is
    // gone and the returned pointer stays valid.
    QLibrary library(path);
    if (!library.load()) {
        failed.errorMessage = "the application module cannot be loaded: ";
        failed.errorMessage += library.errorString().toStdString();
        return failed;
    }
    auto entryPoint = reinterpret_cast<ModuleEntryPoint>(library.resolve(kModuleEntryPointName));
    if (entryPoint == nullptr) {
        failed.errorMessage = "the application module has no entry point ";
        failed.errorMessage += kModuleEntryPointName;
        failed.errorMessage += ": ";
        failed.errorMessage += shown;
        return failed;
    }
    return {entryPoint, {}};
}

} // namespace dazz::engine::detail
