// The host program as dazz_loom runs it, with the application module from its data folder,
// against the stand-in backend on a free loopback port, steered the way a new user goes:
// sign up, reach the shell, sign out, sign in again, close the window.

#include <vector>

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include "window_driver.h"

using namespace Qt::StringLiterals;
using dazz::test::click;
using dazz::test::Driver;
using dazz::test::shown;
using dazz::test::signInFormShown;

namespace {

std::vector<Driver::Step> newUserSteps(HWND window)
{
    const QString email = u"run.close@example.com"_s;
    const QString password = u"Secret-12345"_s;
    const auto shell = [] { return shown(u"desktopShell"_s); };
    // the shell's account footer opens the settings page, whose Logout row asks to sign out
    const auto openSettings = [shell] {
        if (auto *button = shown<QAbstractButton>(u"accountFooter"_s, shell()))
            button->click();
    };
    const auto signIn = [email, password] { dazz::test::signIn(email, password); };
    std::vector<Driver::Step> steps = dazz::test::signUpSteps(email, password);
    std::vector<Driver::Step> rest{
        {"shell reached after sign-up",
         [shell] { return shell() && shown<QAbstractButton>(u"accountFooter"_s, shell()); },
         openSettings},
        {"settings page shown",
         [shell] { return shown<QAbstractButton>(u"logoutButton"_s, shell()) != nullptr; },
         [shell] {
             if (auto *button = shown<QAbstractButton>(u"logoutButton"_s, shell()))
                 button->click();
         }},
        // a shell may ask before it signs out
        {"sign-out confirmed",
         [shell] { return shown(u"confirmLogoutDialog"_s) || !shell(); },
         [] {
             if (QWidget *dialog = shown(u"confirmLogoutDialog"_s))
                 click(u"yesButton"_s, dialog);
         }},
        {"signed out and signed in", [shell] { return !shell() && signInFormShown(); }, signIn},
        {"shell reached after sign-in",
         [shell] { return shell() != nullptr; },
         [window] { PostMessageW(window, WM_CLOSE, 0, 0); }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

} // namespace

int main(int argc, char **argv)
{
    return dazz::test::runProgramThrough(
        argc, argv, "run and close", [](HWND window, const QString &) {
            return newUserSteps(window);
        });
}
