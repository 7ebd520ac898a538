#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "desktop/editor/editor_context.h"
#include "models/project_image_edit_state.h"
#include "utils/subscription.h"

class QLabel;
class QPushButton;
class QStackedLayout;

namespace dazz {

class ImageDropTarget;
class PhotoImageCache;
class PhotoThumbnail;
enum class CoverUploadError;

// What the picture slot's buttons and drops run; a missing crop hides its button.
struct ImageSlotActions
{
    std::function<void()> pick;
    std::function<void()> crop;
    std::function<void(const QStringList &pictures)> drop;
};

// The editor's picture at 4:3: busy while an upload runs, the cover (or the picture waiting
// to upload, marked so) with Crop and Change, or an empty slot that picks on a click; files
// dragged over it outline it. Follows the controller's picture state. UI thread.
class EditorImageSlot final : public QWidget
{
    Q_OBJECT
public:
    EditorImageSlot(const EditorContext &context,
                    ImageSlotActions actions,
                    PhotoImageCache *cache,
                    QWidget *parent = nullptr);

    enum class Look
    {
        Busy,
        Picture,
        Empty,
    };

    Look look() const { return m_look; }

    bool isOutlined() const;
    // The canvas-sizes flag decides whether the picture offers a crop; none hides it.
    void setCrop(std::function<void()> crop);

    QPushButton *cropButton() const { return m_crop; }

    QPushButton *changeButton() const { return m_change; }

    QLabel *waitingMark() const { return m_waiting; }

    QLabel *errorLabel() const { return m_error; }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void render();
    void placeButtons();

    EditorContext m_context;
    ImageSlotActions m_actions;
    PhotoImageCache *m_cache;
    Look m_look = Look::Empty;
    QWidget *m_area;
    QStackedLayout *m_stack;
    QWidget *m_busy;
    QWidget *m_pictureHolder;
    PhotoThumbnail *m_thumbnail;
    QWidget *m_localPicture;
    QWidget *m_empty;
    QLabel *m_emptyIcon;
    QLabel *m_emptyTitle;
    QLabel *m_emptyHint;
    QWidget *m_buttons;
    QPushButton *m_crop;
    QPushButton *m_change;
    QLabel *m_waiting;
    QLabel *m_error;
    ImageDropTarget *m_drop;
    std::vector<Subscription> m_follows;
};

} // namespace dazz
