/*
 * Brings pictures in from a file dialog, the clipboard and a drop, and hands them on as local file
 * paths. An image on the clipboard is first written to a temporary PNG; pasted and dropped files
 * go through `pictureFilesIn()`. Two event filters connect this to a widget: `ImagePasteFilter`
 * turns Ctrl+V into a callback, unless a text input has the focus, and `ImageDropTarget` reports
 * drags and drops. The widget they are built on owns them.
 */
#include "widgets/picture_input.h"

#include <qcorosignal.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>

#include "l10n/app_localizations.h"
#include "utils/logger.h"
#include "widgets/desktop_shortcut.h"
#include "widgets/dialog_answer.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// One list for both the file check and the dialog's filter. The entries are lower case with their
// dot, as `hasPictureExtension()` compares them.
const QStringList &pictureExtensions()
{
    static const QStringList extensions{u".jpg"_s,
                                        u".jpeg"_s,
                                        u".png"_s,
                                        u".gif"_s,
                                        u".webp"_s,
                                        u".heic"_s,
                                        u".heif"_s,
                                        u".bmp"_s,
                                        u".tif"_s,
                                        u".tiff"_s};
    return extensions;
}

// Looks from the last dot on and ignores case: "a.b.JPG" gives ".jpg". A name without a dot is
// refused.
bool hasPictureExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && pictureExtensions().contains(name.mid(dot).toLower());
}

// Read-only inputs do not count, as they could not take a paste themselves.
bool isTextInput(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

// The V key in any layout: its Qt key in a Latin one, the letter that layout's V key types
// in a Cyrillic one ("м"), or the native key code of V when the platform gives it.
bool isVKey(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_V)
        return true;
    constexpr int kCyrillicEm = 0x041C; // the key under V in the Russian and Ukrainian layouts
    if (event->key() == kCyrillicEm)
        return true;
    // a code read in the other platform's table would take F7 on Windows for V
    return isNativeVKey(event->nativeVirtualKey(), platformNativeKeyCodes());
}

// Throws on any failure; `pastedImageFiles()` catches it and answers with an empty list.
QString writePastedImage(const QImage &image)
{
    // The milliseconds in the name keep pastes made at different times apart.
    const QString path =
        QDir::temp().filePath(u"pasted_%1.png"_s.arg(QDateTime::currentMSecsSinceEpoch()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    if (!image.save(&file, "PNG"))
        throw std::runtime_error("the image could not be encoded as PNG");
    // QSaveFile puts the file under its final name only here, so a failed encoding leaves no
    // half-written picture at `path`.
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    return path;
}

} // namespace

// 0x56 is a V in both tables but 0x76 only among the X keysyms, so the caller has to name the
// table.
bool isNativeVKey(quint32 native, NativeKeyCodes codes)
{
    switch (codes) {
    case NativeKeyCodes::WindowsVirtualKeys:
        return native == 0x56; // VK_V
    case NativeKeyCodes::XkbKeysyms:
        return native == 0x76 || native == 0x56; // XK_v, XK_V (with Shift)
    }
    return false;
}

bool isPictureFile(const QString &path)
{
    // a folder named "x.jpg" is no picture
    return hasPictureExtension(path) && QFileInfo(path).isFile();
}

// Keeps the order and any duplicates of `paths`; other files drop out silently.
QStringList pictureFilesIn(const QStringList &paths)
{
    QStringList pictures;
    for (const QString &path : paths) {
        if (isPictureFile(path))
            pictures.append(path);
    }
    return pictures;
}

// Gives "*.jpg *.jpeg …", the space-separated form a file dialog's filter takes.
QString pictureNameFilter()
{
    QStringList patterns;
    for (const QString &extension : pictureExtensions())
        patterns.append(u"*"_s + extension);
    return patterns.join(u' ');
}

// Falls back to the home folder when the platform names no pictures folder or the named one does
// not exist.
QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

// A cancelled dialog gives an empty result, an exception one with its message, so the caller can
// tell the two apart.
QCoro::Task<ImagePickResult> selectImageFileFromGalleryWithResult(QWidget *from)
{
    try {
        // The dialog can be deleted together with `from` during the wait; the QPointer then turns
        // null, which is why it is tested first afterwards.
        QPointer<QFileDialog> dialog = new QFileDialog(from);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setDirectory(picturesFolder());
        dialog->setNameFilter(pictureNameFilter());
        const auto result = co_await dialogAnswer(dialog.data());
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return ImagePickResult{};
        // ExistingFile allows a single choice, so the first file is the whole selection.
        co_return ImagePickResult{dialog->selectedFiles().first(), std::nullopt};
    } catch (const std::exception &e) {
        logger().error(u"Error picking image from gallery: "_s + QString::fromUtf8(e.what()));
        co_return ImagePickResult{std::nullopt, QString::fromUtf8(e.what())};
    }
}

// An image on the clipboard wins over file URLs. Nothing usable and a failure both give an empty
// list; only the failure is logged.
QCoro::Task<QStringList> pastedImageFiles()
{
    try {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data)
            co_return QStringList();
        if (data->hasImage()) {
            // encoded here: the clipboard's own bytes may be any format
            const QImage image = qvariant_cast<QImage>(data->imageData());
            // A null image, announced but not delivered, lets the search go on to the URLs.
            if (!image.isNull())
                co_return QStringList{writePastedImage(image)};
        }
        QStringList paths;
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        co_return pictureFilesIn(paths);
    } catch (const std::exception &e) {
        logger().error(u"Reading the clipboard failed: "_s + QString::fromUtf8(e.what()));
        co_return QStringList();
    }
}

// Climbs from the focused widget through its parents, so the focus on an inner part of an input
// counts as editing too.
bool isEditingText()
{
    for (const QWidget *widget = QApplication::focusWidget(); widget;
         widget = widget->parentWidget()) {
        if (isTextInput(widget))
            return true;
    }
    return false;
}

// True means the key is used up, even when `paste` is empty. While text is edited it answers
// false, so the field gets its own Ctrl+V.
bool handleImagePasteKey(QKeyEvent *event, const std::function<void()> &paste)
{
    // Auto-repeat is left out so that holding the key down pastes once.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat() || !isVKey(event))
        return false;
    if (!(event->modifiers() & Qt::ControlModifier) || isEditingText())
        return false;
    if (paste)
        paste();
    return true;
}

QString dropOrPasteHint(const AppLocalizations &l10n)
{
    return l10n.dropOrPasteImageHint(desktopShortcutHint(u'V'));
}

ImagePasteFilter::ImagePasteFilter(QWidget *area, std::function<void()> paste)
    : QObject(area)
    , m_paste(std::move(paste))
{
    watch(area);
}

// A filter sees only what is sent to the objects it is installed on, and keys go to the focused
// widget first, so children that take the focus need their own call.
void ImagePasteFilter::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

// Qt asks with ShortcutOverride before it tries shortcuts. Accepting makes the key arrive as an
// ordinary KeyPress, and only that one calls the paste.
bool ImagePasteFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The conditions match those of `handleImagePasteKey()`; if they drift apart, a key could
        // be kept from its shortcut and then not be used.
        if (event->type() == QEvent::ShortcutOverride) {
            // keep a window-wide Ctrl+V shortcut from taking the key first
            if (key->isAutoRepeat() || !isVKey(key) || !(key->modifiers() & Qt::ControlModifier)
                || isEditingText())
                return false;
            event->accept();
            return true;
        }
        return handleImagePasteKey(key, m_paste);
    }
    return false;
}

ImageDropTarget::ImageDropTarget(QWidget *area,
                                 std::function<void(const QStringList &)> dropped,
                                 std::function<void(bool)> dragging)
    : QObject(area)
    , m_dropped(std::move(dropped))
    , m_draggingChanged(std::move(dragging))
{
    // Without this Qt sends the widget no drag or drop events, and the filter would have nothing
    // to see.
    area->setAcceptDrops(true);
    area->installEventFilter(this);
}

// Tells the callback only about changes, so repeated events do not repeat the call.
void ImageDropTarget::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    if (m_draggingChanged)
        m_draggingChanged(dragging);
}

bool ImageDropTarget::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        // A drag without URLs is left to the widget's own handling. Whether the URLs are pictures
        // is checked only at the drop.
        if (!enter->mimeData()->hasUrls())
            return false;
        enter->acceptProposedAction();
        setDragging(true);
        return true;
    }
    case QEvent::DragMove:
        // Qt sends moves only after an accepted enter, so the contents are not checked again.
        static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        setDragging(false);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // No DragLeave follows a drop, so the highlight has to end here.
        setDragging(false);
        QStringList paths;
        for (const QUrl &url : drop->mimeData()->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        const QStringList pictures = pictureFilesIn(paths);
        drop->acceptProposedAction();
        // A drop without any picture is accepted but not reported.
        if (!pictures.isEmpty() && m_dropped)
            m_dropped(pictures);
        return true;
    }
    default:
        return false;
    }
}

void paintDashedBorder(QPainter &painter, const QRectF &rect, const QColor &color, qreal width)
{
    // Also guards the divisions by the width below.
    if (width <= 0)
        return;
    // The stroke is centred on its path, so insetting by half the width keeps it inside `rect`.
    const qreal half = width / 2;
    QPainterPath outline;
    outline.addRoundedRect(rect.adjusted(half, half, -half, -half), 10, 10);
    QPen pen(color, width);
    // A width of 2 gives 3 and 2, which is dashes of 6 pixels with gaps of 4; dividing keeps these
    // lengths for any width.
    pen.setDashPattern({6 / width, 4 / width}); // in units of the pen width
    // The default square cap would lengthen each dash by the pen width and eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

} // namespace dazz
