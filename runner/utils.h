#pragma once

#include <string>
#include <vector>

#include "win32_api.h"

namespace dazz::runner {

// Opens a console of the process's own and points the standard streams at it.
void CreateAndAttachConsole();

// The program's command-line arguments without the program path, as UTF-8; an argument that
// cannot be converted becomes "".
std::vector<std::string> GetCommandLineArguments();

// UTF-8 of a UTF-16 text; "" for no text and for text that is not valid UTF-16.
std::string Utf8FromUtf16(const WCHAR *utf16);

} // namespace dazz::runner
