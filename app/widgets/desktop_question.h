#pragma once

#include <QCoroTask>
#include <QString>

class QLabel;
class QWidget;

namespace dazz {

// What a yes-or-no question shows; `destructive` draws the yes button in the error colour.
struct DesktopQuestion
{
    QString title;
    QString message;
    QString noLabel;
    QString yesLabel;
    bool destructive = false;
};

// A desktop dialog's semi-bold title, wrapping, named `name` for tests.
QLabel *desktopDialogTitle(const QString &text, const QString &name, QWidget *parent);

// Asks `question` in a modal dialog on the navigator nearest to `from`. True only when the
// yes button closed it; Esc, a click outside and the no button answer false, and so does a
// `from` with no navigator above it. UI thread.
QCoro::Task<bool> askDesktopQuestion(QWidget *from, DesktopQuestion question);

} // namespace dazz
