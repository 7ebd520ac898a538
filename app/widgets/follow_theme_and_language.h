#pragma once

#include <functional>

class QWidget;

namespace dazz {
class LocaleService;

// For parts that take their colours and texts when they are drawn (a painted icon, a tooltip):
// runs `apply` now, after each theme switch (once for the whole switch) and after each language
// change, while `widget` lives. UI thread.
void followThemeAndLanguage(QWidget *widget,
                            const LocaleService &locale,
                            std::function<void()> apply);

} // namespace dazz
