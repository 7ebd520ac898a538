#pragma once

#include <functional>

#include <QChar>
#include <QList>
#include <Qt>

class QShortcut;
class QString;
class QWidget;

namespace dazz {

// Binds Ctrl+`key` and Meta+`key` to `action` on `page`: active while the focus is in the page
// (so only on the page shown), repeating while held. The one way pages bind keys.
QList<QShortcut *> bindDesktopShortcut(QWidget *page, Qt::Key key, std::function<void()> action);
// The hint a button shows for the shortcut of `letter` ("S"): "⌘S" where the keyboard has a
// Command key, "Ctrl+S" everywhere else, with the key named as in the language shown ("Strg+S").
QString desktopShortcutHint(QChar letter, bool commandKey);
// For the keyboards of the platform the program runs on.
QString desktopShortcutHint(QChar letter);
// Binds the bare `key` (Escape) the same way.
QShortcut *bindDesktopKey(QWidget *page, Qt::Key key, std::function<void()> action);

} // namespace dazz
