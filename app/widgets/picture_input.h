#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class QKeyEvent;
class QPainter;

namespace dazz {

class AppLocalizations;

// Whether `path` names a picture: a regular file (a folder called "x.jpg" is none) whose
// extension, in any letter case, is a picture extension.
bool isPictureFile(const QString &path);
// The pictures among `paths`, in their order.
QStringList pictureFilesIn(const QStringList &paths);
// The file-dialog filter of the picture extensions ("*.jpg *.jpeg …").
QString pictureNameFilter();

// Where a picture file dialog opens: the user's pictures folder, else the home folder (never
// the program's working folder).
QString picturesFolder();

// The outcome of choosing a picture: a file, nothing (cancelled), or an error text.
struct ImagePickResult
{
    std::optional<QString> file;
    std::optional<QString> error;
    bool operator==(const ImagePickResult &) const = default;
};

// The system's file-open dialog for one picture, opened (never exec()'d) over `from`.
QCoro::Task<ImagePickResult> selectImageFileFromGalleryWithResult(QWidget *from);

// The pictures on the clipboard: an image (a screenshot) written as "pasted_<ms>.png" in the
// temporary folder, else the copied picture files in their order. Never fails (logged).
QCoro::Task<QStringList> pastedImageFiles();

// True when the keyboard focus is inside an editable text input (line, text and plain-text
// edits, spin boxes, editable combo boxes).
bool isEditingText();

// What a key event's native virtual key holds on this platform.
enum class NativeKeyCodes
{
    WindowsVirtualKeys, // VK_ codes: 0x56 is V, 0x76 is F7
    XkbKeysyms,         // X11 and Wayland keysyms: 0x76 is v, 0x56 is V
};

// The platform's kind of native key code (native_key_codes_<os>.cpp).
NativeKeyCodes platformNativeKeyCodes();

// Whether `native` is the V key in that platform's codes.
bool isNativeVKey(quint32 native, NativeKeyCodes codes);

// Ctrl+V (Control, any layout; Shift or Alt may be held too), pressed down, not a repeat,
// while no text input has the focus: calls `paste` and tells the event as handled.
bool handleImagePasteKey(QKeyEvent *event, const std::function<void()> &paste);

// "Drop an image here or press Ctrl+V", the key named as in the language shown.
QString dropOrPasteHint(const AppLocalizations &l10n);

// Watches an area's key presses for the picture paste (installed on the area and its
// children); other keys travel on. Owned by the area.
class ImagePasteFilter final : public QObject
{
    Q_OBJECT
public:
    ImagePasteFilter(QWidget *area, std::function<void()> paste);
    // Installs itself on `widget` too (children made later).
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_paste;
};

// Makes `area` take dropped files: `dropped` gets the pictures among them (in the order
// dropped; only a non-empty list), `dragging` every change of whether files are over it.
// Installed on `area`; owned by it.
class ImageDropTarget final : public QObject
{
    Q_OBJECT
public:
    ImageDropTarget(QWidget *area,
                    std::function<void(const QStringList &)> dropped,
                    std::function<void(bool dragging)> dragging = {});

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setDragging(bool dragging);

    std::function<void(const QStringList &)> m_dropped;
    std::function<void(bool)> m_draggingChanged;
    bool m_dragging = false;
};

// Paints a dashed outline (dashes of 6 every 10, corners rounded by 10) inside `rect`.
void paintDashedBorder(QPainter &painter, const QRectF &rect, const QColor &color, qreal width);

} // namespace dazz
