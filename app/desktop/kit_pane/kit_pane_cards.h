#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace dazz {

// A read-only card of the inspector's overview: title, optional trailing text and rows.
// Headed cards draw a divider under the title and stretch their rows to the edges; padded
// ones share one padding. UI thread.
class InspectorCard final : public QWidget
{
    Q_OBJECT
public:
    enum class Layout
    {
        Headed,
        Padded,
    };

    explicit InspectorCard(Layout layout, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Empty hides it.
    void setTrailing(const QString &trailing);

    QLabel *titleLabel() const { return m_title; }

    QLabel *trailingLabel() const { return m_trailing; }

    // Takes ownership of the rows; clearRows() deletes them.
    void addRow(QWidget *row);
    void clearRows();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Layout m_layout;
    QWidget *m_head;
    QLabel *m_title;
    QLabel *m_trailing;
    QVBoxLayout *m_rows;
};

// One label/value line of a card. The value runs `tap` when clicked (shown as a link) and
// takes the faint look when muted; a trailing button stands 10 px after it; a divider follows
// unless it is the last row.
class InspectorDetailRow final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::function<void()> tap;
        bool last = false;
        bool muted = false;
        QWidget *trailing = nullptr; // after the value, taken over by the row
    };

    InspectorDetailRow(const QString &label,
                       const QString &value,
                       Options options,
                       QWidget *parent = nullptr);

    QLabel *valueLabel() const { return m_value; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_value;
    Options m_options;
};

} // namespace dazz
