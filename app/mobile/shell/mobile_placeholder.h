#pragma once

#include <QString>

class QWidget;

namespace dazz {

// A page that stands in for a screen of another feature not built for the phone yet: its
// title over an app bar with a back button. Returns the page (not yet pushed).
QWidget *mobilePlaceholderPage(const QString &title);

// Pushes a placeholder page on the phone navigator above `from` under `routeName`.
void showMobilePlaceholder(QWidget *from, const QString &title, const QString &routeName);

} // namespace dazz
