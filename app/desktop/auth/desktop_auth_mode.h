#pragma once

namespace dazz {

// What the desktop sign-in page shows.
enum class DesktopAuthMode
{
    Login,
    PhoneQuestion,
    SignUp,
    ResetPassword,
};

} // namespace dazz
