#pragma once

#include <string>
#include <vector>

namespace dazz::engine {

// What an engine loads: the assets folder, the application module and the arguments handed to
// the module's entry point. Relative paths are taken from the folder of the running program.
class EngineProject
{
public:
    static constexpr const char *kAssetsFolderName = "kestrel_assets";
    // "app.so" on Linux, "app.dll" on Windows.
    static const char *const kModuleFileName;

    // The assets folder and the module inside `dataFolder` ("data" next to the program).
    explicit EngineProject(const std::string &dataFolder);

    const std::string &assetsPath() const { return m_assetsPath; }

    const std::string &modulePath() const { return m_modulePath; }

    const std::vector<std::string> &entryArguments() const { return m_entryArguments; }

    void setAssetsPath(std::string path) { m_assetsPath = std::move(path); }

    void setModulePath(std::string path) { m_modulePath = std::move(path); }

    // UTF-8, without the program's own path.
    void setEntryArguments(std::vector<std::string> arguments)
    {
        m_entryArguments = std::move(arguments);
    }

private:
    std::string m_assetsPath;
    std::string m_modulePath;
    std::vector<std::string> m_entryArguments;
};

} // namespace dazz::engine
