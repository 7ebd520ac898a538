// dazz_backend --port <N> --data <dir> [--allow-all-desktop] [--allow-desktop <e-mail>]...
//              [--seed-kits <e-mail> <n>] [--legend-scan-limit <n>]
//              [--kit-check-limit <n>] [--autofill-limit <n>] [--shop-loopback]: the stand-in
//              backend for development and tests.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <pthread.h>

#include "backend_context.h"
#include "backend_server.h"
#include "kit_autofill_routes.h"
#include "kit_check_routes.h"
#include "legend_scan_routes.h"
#include "seed_kits.h"

namespace {

// The defaults double as marks for what was not given: port -1 and an empty dataDir make
// parseArguments refuse the command line, while the other fields may stay as they are.
struct Arguments
{
    int port = -1;
    std::filesystem::path dataDir;
    dazz::backend::AccountOptions accounts;
    std::string seedEmail;
    int seedCount = 0;
    int legendScanLimit = dazz::backend::kLegendScanDefaultHourlyLimit;
    int kitCheckLimit = dazz::backend::kKitCheckDefaultHourlyLimit;
    int autofillLimit = dazz::backend::kKitAutofillDefaultDailyLimit;
    bool shopLoopback = false;
};

void printUsage(std::ostream &out)
{
    // The default limits in brackets are plain text, so a change to kLegendScanDefaultHourlyLimit,
    // for one, has to be repeated here.
    out << "usage: dazz_backend --port <0-65535> --data <folder> [--allow-all-desktop]\n"
           "                    [--allow-desktop <e-mail>]... [--seed-kits <e-mail> <n>]\n"
           "                    [--legend-scan-limit <n>] [--kit-check-limit <n>]\n"
           "                    [--autofill-limit <n>] [--shop-loopback]\n"
           "  --port 0 picks a free port; the first line printed names it.\n"
           "  --allow-all-desktop admits every account to the desktop app, unless the\n"
           "    environment has DAZZ_BACKEND_DESKTOP_GATE=1 (for runs whose driver passes it).\n"
           "  --allow-desktop admits the account with that e-mail address.\n"
           "  --seed-kits gives that (signed-up) account n (up to 65535) more varied kits.\n"
           "  --legend-scan-limit sets the legend scans per account and hour (30).\n"
           "  --kit-check-limit sets the kit checks per account and hour (120).\n"
           "  --autofill-limit sets the kit autofill look-ups per account and day (100).\n"
           "  --shop-loopback lets autofill read shop links to 127.0.0.1 (for tests).\n";
}

// Also reads the counts and limits, which share the port's range of 0 to 65535.
std::optional<int> parsePort(std::string_view text)
{
    // Digits only, so signs and spaces are refused, and at most five of them, so stoi sees 99999
    // at the most and cannot overflow. Leading zeros count towards the five: 00080 gives 80,
    // 000080 is refused.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    const int port = std::stoi(std::string(text));
    if (port > 65535)
        return std::nullopt;
    return port;
}

// Options without a value are handled first, then the one with two values, and what remains must
// be a name followed by one value. A repeated option overwrites the earlier one, except
// --allow-desktop, which adds to the list. Any mistake gives nullopt and no hint of which argument
// was wrong.
std::optional<Arguments> parseArguments(int argc, char **argv)
{
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--allow-all-desktop") {
            arguments.accounts.allowAllDesktop = true;
            continue;
        }
        if (name == "--shop-loopback") {
            arguments.shopLoopback = true;
            continue;
        }
        if (name == "--seed-kits") {
            // Both values must exist before i moves on: with argc 4 and the option at index 2 only
            // one follows, and 2 + 2 >= 4 refuses it.
            if (i + 2 >= argc)
                return std::nullopt;
            arguments.seedEmail = argv[++i];
            const auto count = parsePort(argv[++i]); // a whole number up to 65535, as a port
            if (arguments.seedEmail.empty() || !count)
                return std::nullopt;
            arguments.seedCount = *count;
            continue;
        }
        // An unknown name in last place ends here too, as it has no value; elsewhere it takes the
        // next argument and falls through to the final else. So does --data or --allow-desktop
        // with an empty value.
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string_view value = argv[++i];
        if (name == "--port") {
            const auto port = parsePort(value);
            if (!port)
                return std::nullopt;
            arguments.port = *port;
        } else if (name == "--data" && !value.empty()) {
            arguments.dataDir = std::filesystem::path(value);
        } else if (name == "--legend-scan-limit") {
            const auto limit = parsePort(value); // a whole number up to 65535, as a port
            if (!limit)
                return std::nullopt;
            arguments.legendScanLimit = *limit;
        } else if (name == "--kit-check-limit") {
            const auto limit = parsePort(value);
            if (!limit)
                return std::nullopt;
            arguments.kitCheckLimit = *limit;
        } else if (name == "--autofill-limit") {
            const auto limit = parsePort(value); // a whole number up to 65535, as a port
            if (!limit)
                return std::nullopt;
            arguments.autofillLimit = *limit;
        } else if (name == "--allow-desktop" && !value.empty()) {
            arguments.accounts.desktopAllowList.emplace_back(value);
        } else {
            return std::nullopt;
        }
    }
    // Port 0 passes, as it asks for a free port.
    if (arguments.port < 0 || arguments.dataDir.empty())
        return std::nullopt;
    // a window run's driver always admits everyone; a walk of the access page keeps the list
    if (const char *gate = std::getenv("DAZZ_BACKEND_DESKTOP_GATE");
        gate && std::string_view(gate) == "1")
        arguments.accounts.allowAllDesktop = false;
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    const auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        printUsage(std::cerr);
        return 2;
    }

    // Blocked in every thread so that only the waiter below receives them, through sigwait:
    // stopping the server is not something a signal handler may do.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the server is built: a new thread inherits the signal mask of the one
    // that starts it, so threads started from here on have both signals blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Optional so that it can be built inside the try block and still be used after it. Declared
    // before the waiter thread, which refers to it.
    std::optional<dazz::backend::BackendServer> server;
    try {
        server.emplace(
            dazz::backend::BackendOptions{arguments->port, arguments->dataDir, true, {}});
        // The options and limits are set before run() is called, so they are in place when it
        // starts. An exception from any of these steps, seeding included, ends the program with
        // status 1.
        server->context().setAccountOptions(arguments->accounts);
        dazz::backend::setLegendScanHourlyLimit(server->context(), arguments->legendScanLimit);
        dazz::backend::setKitCheckHourlyLimit(server->context(), arguments->kitCheckLimit);
        dazz::backend::setKitAutofillDailyLimit(server->context(), arguments->autofillLimit);
        dazz::backend::setKitAutofillShopLoopback(server->context(), arguments->shopLoopback);
        if (arguments->seedCount > 0) {
            dazz::backend::seedKits(
                server->context().storage(), arguments->seedEmail, arguments->seedCount);
            std::cout << "seeded " << arguments->seedCount << " kits" << std::endl;
        }
    } catch (const std::exception &e) {
        std::cerr << "dazz_backend: " << e.what() << std::endl;
        return 1;
    }
    // endl flushes, so a program reading this through a pipe gets the address at once.
    std::cout << "listening on " << server->baseUrl() << std::endl;

    // An ordinary thread, so it may call stop(), which a signal handler may not. It holds
    // references to main's locals and must be joined before they go.
    std::thread waiter([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server->stop();
    });
    // Keeps the main thread here until the server ends, by stop() or by a failure of its own.
    const bool served = server->run();
    // wakes the waiter when the server ended by itself (blocked, so sigwait takes it and
    // nothing is terminated); pending otherwise, and dropped
    pthread_kill(waiter.native_handle(), SIGINT);
    // A thread that is still joinable when destroyed terminates the program. When the server ended
    // by itself, the waiter still calls stop() before this returns.
    waiter.join();
    if (!served)
        std::cerr << "dazz_backend: the listening socket failed" << std::endl;
    // Status 0 follows a run that ended in order, 1 a failed start or socket, and 2 above a
    // command line that could not be read.
    return served ? 0 : 1;
}
