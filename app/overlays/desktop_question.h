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
//
// Build the question as a named local and move it in:
//     DesktopQuestion question{title, message, no, yes, true};
//     const bool yes = co_await askDesktopQuestion(from, std::move(question));
// g++ 12 destroys an aggregate built inside a co_await's full-expression
// (`co_await askDesktopQuestion(from, {title, …})`) at the wrong address and breaks the heap of
// the optimised build; scripts/check_coawait.sh fails on that shape.
QCoro::Task<bool> askDesktopQuestion(QWidget *from, DesktopQuestion question);

} // namespace dazz
