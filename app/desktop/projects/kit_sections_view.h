#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QPointer>
#include <QSet>
#include <QString>

#include "utils/desktop_project_grid.h"
#include "widgets/keyboard_focus_mark.h"

namespace dazz {

class ImageSource;
class TimerChipPainter;
class KitSectionsModel;
struct KitRowValues;

// The library body of the desktop kit pages: the sections of a KitSectionsModel one under
// the other, each under a header that sticks to the top while its section scrolls under it
// (an untitled section, the wishlist's one, has none),
// with the kits as grid cards (the card grid at the live width) or full-width rows. Layout
// is arithmetic per section and only the visible kits are painted, so 5,000 kits cost what
// is on screen. Keeps its first visible kit in place when the model applies a new state.
// By keyboard the arrows move the current kit (marked while the focus came by keys) across
// the sections, and Enter or Space opens it.
class KitSectionsView final : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit KitSectionsView(QWidget *parent = nullptr);

    void setSectionsModel(KitSectionsModel *model);
    void setGridMode(bool grid);

    bool isGridMode() const { return m_grid; }

    void setMatchedIds(const QSet<QString> &ids);
    // Not owned; null paints every picture as its placeholder box.
    void setImageSource(ImageSource *source);

    // Whether a card shows its timer chip (the time views decide); none shows no chip, so
    // the whole card opens the kit.
    void setTimerChipShown(std::function<bool(const KitRowValues &)> shown);
    // Not owned: paints the chips and the live total, answers the chips' clicks and tooltips,
    // and repaints only the timed kit's card each second.
    void setTimerChipPainter(TimerChipPainter *painter);

    // The grid rule in use at the current width.
    DesktopProjectGrid grid() const;
    // Lays out now (normally done lazily on the next paint).
    void ensureLayout() const;
    int contentHeight() const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

Q_SIGNALS:
    void kitActivated(const QModelIndex &index);
    void timerChipClicked(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct SectionGeometry
    {
        int top = 0;      // header top, in content coordinates
        int header = 0;   // the header's height; none for an untitled section
        int itemsTop = 0; // first row of kits
        int bottom = 0;   // end of the section, padding included
        int count = 0;
    };

    void invalidateLayout();
    // The height of the header stuck at the top: the header of the section scrolled under it.
    int stuckHeaderHeight() const;
    // The kit's rect in content coordinates.
    QRect itemRect(int section, int row) const;
    void keepAnchor();
    // The kit whose chip is under `point`, or null.
    const KitRowValues *chipAt(const QPoint &point, QModelIndex *index = nullptr) const;
    void updateKit(const QString &documentId);
    void restoreAnchor();
    // The kit a line up or down from (section, row), crossing into the next or previous
    // section in the same column; (section, row) itself at either end.
    std::pair<int, int> lineStep(int section, int row, int direction) const;
    // The first kit of the first section from `section` on in `direction` that has kits; -1
    // when none.
    int sectionWithKits(int section, int direction) const;

    QPointer<KitSectionsModel> m_model;
    QPointer<ImageSource> m_images;
    bool m_grid = true;
    QSet<QString> m_matches;
    std::function<bool(const KitRowValues &)> m_timerChipShown;
    QPointer<TimerChipPainter> m_chips;
    QString m_hoveredChip;
    mutable bool m_layoutDirty = true;
    mutable std::vector<SectionGeometry> m_sections;
    mutable DesktopProjectGrid m_rule;
    mutable int m_contentHeight = 0;
    QString m_anchorId;
    int m_anchorOffset = 0;
    KeyboardFocusMark *m_focusMark;
};

} // namespace dazz
