/*
 * Creates shortcuts tied to a page and builds the text that names them on buttons. Both binding
 * functions go through one helper that makes the page the shortcut's parent, so a shortcut goes
 * when its page does.
 */
#include "widgets/desktop_shortcut.h"

#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QWidget>

namespace dazz {

namespace {

QShortcut *bind(QWidget *page, QKeyCombination keys, std::function<void()> action)
{
    auto *shortcut = new QShortcut(QKeySequence(keys), page);
    // The default context is the whole window, which would let the keys fire while the focus is
    // outside the page.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    QObject::connect(shortcut, &QShortcut::activated, page, std::move(action));
    return shortcut;
}

} // namespace

QList<QShortcut *> bindDesktopShortcut(QWidget *page, Qt::Key key, std::function<void()> action)
{
    QList<QShortcut *> shortcuts;
    // On macOS Qt swaps these two modifiers, so binding both covers the Command and the Control
    // key. Each shortcut gets its own copy of `action`, so state captured by value is not shared
    // between the two.
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::MetaModifier})
        shortcuts.append(bind(page, QKeyCombination(modifier, key), action));
    return shortcuts;
}

QString desktopShortcutHint(QChar letter, bool commandKey)
{
    if (commandKey)
        return QStringLiteral("⌘") + letter.toUpper();
    // Qt names the key in the language of its installed translation: "Strg+S" in German
    const auto key = Qt::Key(letter.toUpper().unicode());
    return QKeySequence(QKeyCombination(Qt::ControlModifier, key))
        .toString(QKeySequence::NativeText);
}

QString desktopShortcutHint(QChar letter)
{
#ifdef Q_OS_MACOS
    return desktopShortcutHint(letter, true);
#else
    return desktopShortcutHint(letter, false);
#endif
}

QShortcut *bindDesktopKey(QWidget *page, Qt::Key key, std::function<void()> action)
{
    return bind(page, QKeyCombination(key), std::move(action));
}

} // namespace dazz
