#pragma once

#include <vector>

#include <QAbstractItemView>
#include <QPointer>

namespace dazz {

class KitSectionsModel;
class MobileKitDelegate;

// The phone layout's kit list: the sections of a KitSectionsModel one under the other, each
// under a header ("ON HOLD (3)") that sticks to the top while its kits scroll under it, the
// kits as full-width rows or square cards (at most 250 wide, as many per line as fit, 4
// apart), painted by a MobileKitDelegate. Only what is on screen is painted. UI thread.
class MobileKitSectionsView final : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kMaxCardWidth = 250;
    static constexpr int kCardSpacing = 4;

    explicit MobileKitSectionsView(QWidget *parent = nullptr);

    void setSectionsModel(KitSectionsModel *model);
    void setGridMode(bool grid);

    bool isGridMode() const { return m_grid; }

    // Without headers (the wishlist's one untitled section) the kits start at the top.
    void setHeadersShown(bool shown);

    MobileKitDelegate &kitDelegate() const { return *m_delegate; }

    // The header text of a section: "ON HOLD (3)".
    static QString headerText(const QString &name, int count);
    // Cards per line and their width at `width`.
    static std::pair<int, double> gridFor(int width);

    int contentHeight() const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

Q_SIGNALS:
    void kitActivated(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

    int horizontalOffset() const override { return 0; }

    int verticalOffset() const override;

    bool isIndexHidden(const QModelIndex &) const override { return false; }

    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Section
    {
        int top = 0;
        int itemsTop = 0;
        int bottom = 0;
        int count = 0;
    };

    void relayout();
    void ensureLayout() const;
    QRect itemRect(int section, int row) const; // content coordinates
    void paintHeader(QPainter &painter, const QRect &rect, int section) const;

    QPointer<KitSectionsModel> m_model;
    MobileKitDelegate *m_delegate;
    bool m_grid = false;
    int m_headerHeight = kHeaderHeight;
    mutable bool m_dirty = true;
    mutable std::vector<Section> m_sections;
    mutable int m_columns = 1;
    mutable double m_cardWidth = 0;
    mutable int m_contentHeight = 0;
};

} // namespace dazz
