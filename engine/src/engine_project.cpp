/*
 * Derives both default paths by appending fixed names to the data folder.
 */
#include "engine/engine_project.h"

namespace dazz::engine {

EngineProject::EngineProject(const std::string &dataFolder)
    : m_assetsPath(dataFolder + '/' + kAssetsFolderName)
    , m_modulePath(dataFolder + '/' + kModuleFileName)
{}

} // namespace dazz::engine
