#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace dazz {

// Two or more text segments side by side, exactly one shown as selected. It shows what it is
// told: a click is only reported. UI thread.
class SegmentedToggle final : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedToggle(QWidget *parent = nullptr);

    // Keeps the segments when the count is the same (a language change).
    void setLabels(const QStringList &labels);
    void setSelected(int index);
    int selected() const;
    QToolButton *segment(int index) const;

Q_SIGNALS:
    void segmentClicked(int index);

private:
    QList<QToolButton *> m_segments;
};

// Boxes of equal width, at most `perRow` to a row and fewer where their labels would not fit
// whole, each with one centred line of text; the selected one in the primary colour. Reports
// clicks only. UI thread.
class ChoiceButtons final : public QWidget
{
    Q_OBJECT
public:
    explicit ChoiceButtons(int perRow = 3, QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    void setSelected(int index);

    int selected() const { return m_selected; }

    QWidget *choice(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void chosen(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kChoiceGap = 8;

    struct Rows
    {
        int columns = 1;
        bool wrapped = false; // labels on two lines
    };

    int widestChoice(bool wrapped) const;
    Rows rowsFor(int width) const;
    void place();

    int m_perRow;
    int m_selected = -1;
    QList<QWidget *> m_choices;
};

} // namespace dazz
