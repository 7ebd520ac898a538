#include "widgets/picture_input.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include "run_task.h"
#include "system_key_codes.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz::test {
namespace {

class PictureInputTest : public testing::Test
{
protected:
    PictureInputTest() { QGuiApplication::clipboard()->clear(); }

    ~PictureInputTest() override { QGuiApplication::clipboard()->clear(); }

    QString file(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }

    QString folder(const QString &name)
    {
        EXPECT_TRUE(QDir(m_dir.path()).mkdir(name));
        return m_dir.filePath(name);
    }

    static QList<QUrl> urls(const QStringList &paths)
    {
        QList<QUrl> list;
        for (const QString &path : paths)
            list.append(QUrl::fromLocalFile(path));
        return list;
    }

    QTemporaryDir m_dir;
};

TEST_F(PictureInputTest, PicturesAreRegularFilesWithAPictureExtension)
{
    const QString photo = file(u"photo.JPG"_s);
    const QString notes = file(u"notes.txt"_s);
    const QString scan = file(u"scan.tiff"_s);
    const QString dir = folder(u"x.jpg"_s);
    const QString pdf = file(u"doc.pdf"_s);
    const QString missing = m_dir.filePath(u"gone.png"_s);
    const QString bare = file(u"jpg"_s);
    EXPECT_THAT(pictureFilesIn({photo, notes, scan, dir, pdf, missing, bare}),
                ElementsAre(photo, scan));
}

TEST_F(PictureInputTest, ClipboardImageWinsOverCopiedFiles)
{
    EXPECT_TRUE(runTask(pastedImageFiles()).isEmpty());

    auto *data = new QMimeData;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    data->setImageData(image);
    data->setUrls(urls({file(u"a.png"_s), file(u"b.png"_s)}));
    QGuiApplication::clipboard()->setMimeData(data);
    const QStringList pasted = runTask(pastedImageFiles());
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_TRUE(QFileInfo(pasted[0]).fileName().startsWith(u"pasted_"_s));
    EXPECT_TRUE(pasted[0].endsWith(u".png"_s));
    EXPECT_EQ(QFileInfo(pasted[0]).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(QImage(pasted[0]).size(), QSize(8, 6));
    QFile::remove(pasted[0]);
}

TEST_F(PictureInputTest, CopiedFilesKeepOnlyPicturesInOrder)
{
    const QString photo = file(u"photo.JPG"_s);
    const QString scan = file(u"scan.tiff"_s);
    auto *data = new QMimeData;
    data->setUrls(urls({photo, file(u"notes.txt"_s), scan}));
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_THAT(runTask(pastedImageFiles()), ElementsAre(photo, scan));
}

class PasteKeyTest : public testing::Test
{
protected:
    PasteKeyTest()
    {
        auto *layout = new QVBoxLayout(&m_area);
        m_line = new QLineEdit(&m_area);
        m_button = new QPushButton(u"b"_s, &m_area);
        layout->addWidget(m_line);
        layout->addWidget(m_button);
        m_area.setFocusPolicy(Qt::StrongFocus);
        new ImagePasteFilter(&m_area, [this] { ++m_pastes; });
        m_area.show();
        QApplication::setActiveWindow(&m_area);
    }

    void press(QWidget *to,
               int key,
               Qt::KeyboardModifiers mods,
               bool repeat = false,
               const QString &text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, mods, text, repeat);
        QApplication::sendEvent(to, &event);
    }

    QWidget m_area;
    QLineEdit *m_line;
    QPushButton *m_button;
    int m_pastes = 0;
};

TEST_F(PasteKeyTest, CtrlVInATextFieldPastesTextOnly)
{
    QGuiApplication::clipboard()->setText(u"hello"_s);
    m_line->setFocus();
    QTest::keyClick(m_line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_line->text(), u"hello"_s);
    EXPECT_EQ(m_pastes, 0);
    QGuiApplication::clipboard()->clear();
}

TEST_F(PasteKeyTest, CtrlVElsewhereCallsOnceWhileHeld)
{
    m_area.setFocus();
    press(&m_area, Qt::Key_V, Qt::ControlModifier);
    press(&m_area, Qt::Key_V, Qt::ControlModifier, true);
    press(&m_area, Qt::Key_V, Qt::ControlModifier, true);
    EXPECT_EQ(m_pastes, 1);
    press(&m_area, Qt::Key_V, Qt::NoModifier);
    press(&m_area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_pastes, 1);
    press(&m_area, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_pastes, 2);
    // the V key of a Cyrillic layout types "м"
    press(&m_area, 0x041C, Qt::ControlModifier, false, u"м"_s);
    EXPECT_EQ(m_pastes, 3);
}

TEST(NativeVKeyTest, ReadsTheCodeInThePlatformsOwnTable)
{
    const struct
    {
        quint32 native;
        NativeKeyCodes codes;
        bool isV;
        const char *what;
    } cases[] = {
        {0x56, NativeKeyCodes::WindowsVirtualKeys, true, "VK_V"},
        {0x76, NativeKeyCodes::WindowsVirtualKeys, false, "VK_F7 is no V"},
        {0x43, NativeKeyCodes::WindowsVirtualKeys, false, "VK_C"},
        {0x76, NativeKeyCodes::XkbKeysyms, true, "XK_v"},
        {0x56, NativeKeyCodes::XkbKeysyms, true, "XK_V, Shift held"},
        {0xFFC4, NativeKeyCodes::XkbKeysyms, false, "XK_F7"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isNativeVKey(c.native, c.codes), c.isV);
    }
    EXPECT_EQ(platformNativeKeyCodes(), systemKeyCodes().table);
}

TEST_F(PasteKeyTest, CtrlAndAKeyWhoseNativeCodeIsVPastesInAnyLayout)
{
    m_area.setFocus();
    // a layout whose V key types a letter Qt has no key for: the native code decides
    const SystemKeyCodes keys = systemKeyCodes();
    QKeyEvent otherLetter(QEvent::KeyPress, 0x10D5, Qt::ControlModifier, 0, keys.v, 0, u"ვ"_s);
    QApplication::sendEvent(&m_area, &otherLetter);
    EXPECT_EQ(m_pastes, 1);
    QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::ControlModifier, 0, keys.f7, 0);
    QApplication::sendEvent(&m_area, &f7);
    EXPECT_EQ(m_pastes, 1);
}

TEST(IsEditingTextTest, CoversEveryEditableInput)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    auto *spin = new QSpinBox;
    auto *editableCombo = new QComboBox;
    editableCombo->setEditable(true);
    auto *plainCombo = new QComboBox;
    auto *plain = new QPlainTextEdit;
    auto *button = new QPushButton;
    for (QWidget *w : {static_cast<QWidget *>(readOnly),
                       static_cast<QWidget *>(spin),
                       static_cast<QWidget *>(editableCombo),
                       static_cast<QWidget *>(plainCombo),
                       static_cast<QWidget *>(plain),
                       static_cast<QWidget *>(button)})
        layout->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);

    const struct
    {
        QWidget *focus;
        bool editing;
    } cases[] = {{readOnly, false},
                 {spin, true},
                 {editableCombo, true},
                 {plainCombo, false},
                 {plain, true},
                 {button, false}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus->metaObject()->className());
        c.focus->setFocus();
        EXPECT_EQ(isEditingText(), c.editing);
    }
}

TEST_F(PictureInputTest, DropTakesOnlyPictureFiles)
{
    QWidget area;
    QList<QStringList> calls;
    QList<bool> dragging;
    new ImageDropTarget(
        &area,
        [&calls](const QStringList &files) { calls.append(files); },
        [&dragging](bool on) { dragging.append(on); });
    area.show();
    const auto drop = [&area](const QList<QUrl> &list) {
        QMimeData data;
        data.setUrls(list);
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &enter);
        QDropEvent event(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &event);
    };
    drop(urls({folder(u"x.jpg"_s), file(u"a.pdf"_s)}));
    EXPECT_TRUE(calls.isEmpty());
    const QString a = file(u"a.png"_s);
    const QString b = file(u"b.heic"_s);
    drop(urls({a, b}));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_THAT(calls[0], ElementsAre(a, b));
    EXPECT_THAT(dragging, ElementsAre(true, false, true, false));
}

} // namespace
} // namespace dazz::test
