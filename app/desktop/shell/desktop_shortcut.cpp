/*
 * Binds a page's key with either of two modifiers, one QShortcut for each, owned by the page.
 */
#include "desktop/shell/desktop_shortcut.h"

#include <QShortcut>
#include <QWidget>

namespace dazz {

QList<QShortcut *> bindDesktopShortcut(QWidget *page, Qt::Key key, std::function<void()> action)
{
    QList<QShortcut *> shortcuts;
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::MetaModifier}) {
        auto *shortcut = new QShortcut(QKeySequence(QKeyCombination(modifier, key)), page);
        // Limits the shortcut to focus in the page or its children, so hidden pages don't react.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        QObject::connect(shortcut, &QShortcut::activated, page, action);
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

} // namespace dazz
