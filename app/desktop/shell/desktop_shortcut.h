#pragma once

#include <functional>

#include <QList>
#include <Qt>

class QShortcut;
class QWidget;

namespace dazz {

// Binds Ctrl+`key` and Meta+`key` to `action` on `page`: active while the focus is in the page
// (so only on the page shown), repeating while held. The one way pages bind keys.
QList<QShortcut *> bindDesktopShortcut(QWidget *page, Qt::Key key, std::function<void()> action);
// Binds the bare `key` (Escape) the same way.
QShortcut *bindDesktopKey(QWidget *page, Qt::Key key, std::function<void()> action);

} // namespace dazz
