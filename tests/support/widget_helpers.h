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

} // namespace dazz::test
