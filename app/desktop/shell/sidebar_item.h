#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace dazz {

// One sidebar entry: an icon and a one-line label cut with an ellipsis. Selected: a tinted
// background and primary text; highlighted: primary text alone. Tab reaches it, and it shows a
// ring while it has the focus; Enter presses it as Space does. A click does not take the focus,
// so it leaves the keyboard with the page. UI thread.
class SidebarItem : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 20;

    explicit SidebarItem(QString iconName, QWidget *parent = nullptr);

    void setLabel(const QString &label);

    QString label() const { return text(); }

    void setSelected(bool selected);

    bool isSelected() const { return m_selected; }

    void setHighlighted(bool highlighted);

    bool isHighlighted() const { return m_highlighted; }

    // A label too long for one line goes on to the next at a word's end, and the entry grows.
    void setLabelWraps(bool wraps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool hasHeightForWidth() const override { return m_wraps; }

    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont labelFont() const;

    QString m_iconName;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_wraps = false;
    double m_selection = 0; // the background's share, animated
    QVariantAnimation *m_animation;
};

} // namespace dazz
