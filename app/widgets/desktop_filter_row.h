#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace dazz {

// One line of a desktop sidebar filter: an optional leading mark, the label (full text
// colour when selected, muted otherwise) and the count; a selected line is tinted. A click
// anywhere on it reports clicked(). Shared by the kit, colour and tag filters.
class DesktopFilterRow final : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `mark` (may be null).
    explicit DesktopFilterRow(QWidget *mark = nullptr, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setCount(int count);
    void setSelected(bool selected);

    QString label() const;

    int count() const { return m_countValue; }

    bool isSelected() const { return m_selected; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_label;
    QLabel *m_count;
    int m_countValue = 0;
    bool m_selected = false;
};

} // namespace dazz
