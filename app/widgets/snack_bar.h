#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace dazz {

// A short message at the bottom of `window` that goes away by itself after a few seconds.
QLabel *showSnackBar(QWidget *window, const QString &text);

} // namespace dazz
