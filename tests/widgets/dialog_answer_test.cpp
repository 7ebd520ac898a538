#include "widgets/dialog_answer.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "started_task.h"
#include "widgets/picture_input.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

template <typename T>
T *shownTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *typed = qobject_cast<T *>(widget); typed && typed->isVisible())
            return typed;
    }
    return nullptr;
}

TEST(DialogAnswerTest, AnsweredDialogsEndTheirWaitWithTheAnswer)
{
    QWidget window;
    window.show();

    // a message box's answer is the button clicked
    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Question, u""_s, u"Replace?"_s, QMessageBox::Yes | QMessageBox::No, &window);
    StartedTask<std::optional<int>> asked(dialogAnswer(box.data()));
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    clickFromTheEventLoop(box->button(QMessageBox::Yes));
    ASSERT_TRUE(asked.ended());
    EXPECT_EQ(asked.value(), QMessageBox::Yes);
    EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isNull(); }, 1000))
        << "the answered dialog is deleted afterwards";

    // a dialog whose window closes under it ends the wait unanswered
    auto *other = new QWidget;
    other->show();
    auto *orphan = new QDialog(other);
    StartedTask<std::optional<int>> left(dialogAnswer(orphan));
    delete other;
    ASSERT_TRUE(left.ended());
    EXPECT_EQ(left.value(), std::nullopt);
}

TEST(DialogAnswerTest, TheFocusGoesBackToWhatHadItBeforeTheDialog)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    auto *typedIn = new QLineEdit(&window);
    column->addWidget(first);
    column->addWidget(typedIn);
    window.show();
    QApplication::setActiveWindow(&window);
    typedIn->setFocus();
    ASSERT_TRUE(typedIn->hasFocus());

    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Question, u""_s, u"Replace?"_s, QMessageBox::Yes | QMessageBox::No, &window);
    StartedTask<std::optional<int>> asked(dialogAnswer(box.data()));
    // the window lost track of its focus meanwhile, as under a window manager that moved it
    typedIn->clearFocus();
    clickFromTheEventLoop(box->button(QMessageBox::No));
    ASSERT_TRUE(asked.ended());
    QCoreApplication::processEvents();
    EXPECT_TRUE(typedIn->hasFocus()) << QApplication::focusWidget();
}

TEST(DialogAnswerTest, ARealFileDialogGivesTheChosenPicture)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(u"cover.png"_s);
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    QWidget window;
    window.show();

    StartedTask<ImagePickResult> picked(selectImageFileFromGalleryWithResult(&window));
    auto *dialog = shownTopLevel<QFileDialog>();
    if (!dialog) {
        // a file dialog parented to the window is not a top-level of its own on every platform
        dialog = window.findChild<QFileDialog *>();
    }
    ASSERT_NE(dialog, nullptr);
    // it opens where pictures are kept, never in the program's working folder
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(picturesFolder()).absolutePath());
    EXPECT_NE(QDir(dialog->directory()).absolutePath(), QDir::currentPath());
    // as a user does: the name typed, then Return
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(name, nullptr);
    name->setText(picture);
    keyFromTheEventLoop(name, Qt::Key_Return);
    ASSERT_TRUE(picked.ended());
    ASSERT_TRUE(picked.value().file.has_value());
    EXPECT_EQ(*picked.value().file, picture);
}

} // namespace
} // namespace dazz::test
