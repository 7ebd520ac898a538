#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace dazz::test {

// The one child of `parent` named `name`; fails the test when there is none.
template <typename T>
T *child(const QWidget &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << "no child named " << name.toStdString();
    return found;
}

// The object name of the widget with the focus in `page`'s window.
inline QString focusedName(const QWidget &page)
{
    const QWidget *focused = page.window()->focusWidget();
    return focused ? focused->objectName() : QStringLiteral("(none)");
}

} // namespace dazz::test
