#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "dazz_build_paths.h"
#include "engine/engine_project.h"
#include "engine/method_channel.h"
#include "win32/win32_test_hooks.h"

namespace dazz::test {

// A file with this content, its folders made first.
inline void writeFile(const std::filesystem::path &path, const std::string &content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Lets Qt and the Win32 layer deliver what is waiting until `done` holds; false when it does
// not within the guard time. Waits for events, not for time.
inline bool pumpUntil(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > 20000)
            return false;
        runner::win32::pumpMessages();
        std::this_thread::yield();
    }
    return true;
}

inline engine::EngineProject hostTestProject()
{
    engine::EngineProject project("data");
    project.setModulePath(DAZZ_HOST_TEST_MODULE);
    project.setAssetsPath(DAZZ_ASSETS_DIR);
    return project;
}

// A fresh Win32 layer per test: no recorded calls, a registry file of the test's own.
class Win32LayerTest
{
public:
    Win32LayerTest()
    {
        runner::win32::resetForTest();
        runner::win32::setRegistryFile(
            m_folder.filePath(QStringLiteral("registry.txt")).toStdString());
    }

    ~Win32LayerTest()
    {
        runner::win32::pumpMessages();
        runner::win32::setRegistryFile({});
        runner::win32::resetForTest();
    }

    Win32LayerTest(const Win32LayerTest &) = delete;
    Win32LayerTest &operator=(const Win32LayerTest &) = delete;

private:
    QTemporaryDir m_folder;
};

inline const std::u16string kPersonalizeKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

} // namespace dazz::test
