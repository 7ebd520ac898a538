#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace dazz {

class ElidedLabel;

// A clickable box that shows a day (or a muted placeholder) with a clear button; a click
// opens the day picker from firstDay() to lastDay() on the shown day, or on `today` when none.
// Shows what it is given: picks and clears are only reported. UI thread.
class DateField final : public QWidget
{
    Q_OBJECT
public:
    static QDate firstDay() { return {2015, 8, 1}; }

    static QDate lastDay() { return {2101, 1, 1}; }

    explicit DateField(QWidget *parent = nullptr);

    // `text` is the day as the caller writes it; none shows `placeholder`.
    void setDay(std::optional<QDate> day, const QString &text);
    void setTexts(const QString &placeholder, const QString &clearTip);

    void setToday(QDate today) { m_today = today; }

    std::optional<QDate> day() const { return m_day; }

    QString shownText() const;

    QToolButton *clearButton() const { return m_clear; }

    // Opens the picker as a click does.
    void openPicker();

Q_SIGNALS:
    void dayPicked(QDate day);
    void cleared();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> pick();
    void refreshIcons();

    std::optional<QDate> m_day;
    QDate m_today = QDate::currentDate();
    QString m_placeholder;
    ElidedLabel *m_text;
    QLabel *m_arrow;
    QToolButton *m_clear;
    bool m_picking = false;
};

} // namespace dazz
