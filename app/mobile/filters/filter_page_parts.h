#pragma once

#include <functional>

#include <QString>
#include <QToolButton>
#include <QWidget>

#include "models/filter_options.h"

class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;

namespace dazz {

// A choice chip of the filters page: a chosen chip shows a check mark and its title in bold;
// one not chosen shows its title and "(count)" when the option has a count.
class FilterChip final : public QToolButton
{
    Q_OBJECT
public:
    explicit FilterChip(QWidget *parent = nullptr);

    void present(const QString &title, std::optional<int> count, bool chosen);

    bool isChosen() const { return m_chosen; }

private:
    bool m_chosen = false;
};

// One card of the page: a header row (icon, title, count badge) over its content.
class FilterCard final : public QWidget
{
    Q_OBJECT
public:
    FilterCard(const QString &objectName, const QString &iconName, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }

    // The badge shows `count` when it is above 0.
    void setHeader(const QString &title, int count);

    QLabel *badge() const { return m_badge; }

private:
    QLabel *m_title;
    QLabel *m_badge;
    QVBoxLayout *m_body;
};

// The custom range block: "Custom range", then min – max fields with the unit before or
// behind the number. Both fields are read whenever either gains or loses the focus.
class RangeFields final : public QWidget
{
    Q_OBJECT
public:
    explicit RangeFields(const QString &objectName, QWidget *parent = nullptr);

    QLineEdit *minField() const { return m_min; }

    QLineEdit *maxField() const { return m_max; }

    void setTexts(const QString &title, const QString &minHint, const QString &maxHint);
    // The unit text: in front of the numbers (`prefix`) or behind them.
    void setUnit(const QString &unit, bool prefix);

Q_SIGNALS:
    // Either field gained or lost the focus.
    void focusMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_title;
    QLineEdit *m_min;
    QLineEdit *m_max;
};

// Whether `group` holds an entry with the option's id.
bool groupHolds(const FilterOptionList &group, const FilterOptionPtr &option);

// Deletes every item of `layout`, widgets included.
void clearLayout(QLayout *layout);

} // namespace dazz
