#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace dazz {

// Opens (never exec()s) a window-modal dialog with a title (none when it is empty), a message
// and an "OK" button that closes it; the dialog deletes itself when closed. Returns it for
// callers that watch it.
QDialog *showMessageDialog(QWidget *parent, const QString &title, const QString &message);

} // namespace dazz
