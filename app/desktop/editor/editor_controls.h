#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoroTask>
#include <QWidget>

#include "desktop/editor/editor_context.h"
#include "models/currency.h"
#include "models/project.h"
#include "utils/subject.h"

class QLabel;
class QPushButton;

namespace dazz {

class AppLocalizations;
class ChoiceButtons;
class DateField;
class SegmentedToggle;
class StatusDropdown;

// "Are you sure you want to delete this project?" with Cancel and Delete over `from`; true
// for Delete.
QCoro::Task<bool> askDeleteKit(QWidget *from, const AppLocalizations &l10n);

// Calls `apply` with `map` of the stream's value now and whenever that mapped value changes;
// equal values in between are skipped, so a control rebuilds only for its own value.
template <typename T, typename Map, typename Apply>
Subscription followDistinct(BehaviorSubject<T> &stream, Map map, Apply apply)
{
    using V = std::decay_t<std::invoke_result_t<Map, const T &>>;
    auto last = std::make_shared<std::optional<V>>();
    return stream.listen([last, map, apply](const T &value) {
        V mapped = map(value);
        if (*last && **last == mapped)
            return;
        *last = mapped;
        apply(**last);
    });
}

// The edited kit's unit of measure, cm or in; a choice keeps the numbers as they are.
class EditorUnitToggle final : public QWidget
{
    Q_OBJECT
public:
    EditorUnitToggle(const EditorContext &context, QWidget *parent = nullptr);

    SegmentedToggle *toggle() const { return m_toggle; }

private:
    SegmentedToggle *m_toggle;
    Subscription m_follow;
};

// Full or partial coverage of the edited kit.
class EditorCoverageToggle final : public QWidget
{
    Q_OBJECT
public:
    EditorCoverageToggle(const EditorContext &context, QWidget *parent = nullptr);

    SegmentedToggle *toggle() const { return m_toggle; }

private:
    SegmentedToggle *m_toggle;
    Subscription m_follow;
};

// The six drill types, three to a row.
class EditorDrillTypeChips final : public QWidget
{
    Q_OBJECT
public:
    EditorDrillTypeChips(const EditorContext &context, QWidget *parent = nullptr);

    ChoiceButtons *choices() const { return m_choices; }

private:
    ChoiceButtons *m_choices;
    Subscription m_follow;
};

// The statuses the edited kit may take, with the current one shown; a pick goes through the
// controller's status rules.
class EditorStatusDropdown final : public QWidget
{
    Q_OBJECT
public:
    EditorStatusDropdown(const EditorContext &context, QWidget *parent = nullptr);

    StatusDropdown *dropdown() const { return m_dropdown; }

private:
    void render(ProjectStatusTypes status);

    EditorContext m_context;
    StatusDropdown *m_dropdown;
    Subscription m_follow;
};

using KitDateReader = std::function<std::optional<LocalDateTime>(const Project &)>;
using KitDateWriter = std::function<Project(const Project &, std::optional<LocalDateTime>)>;

// One date of the edited kit: a pick writes it, the clear button removes it.
class EditorDateField final : public QWidget
{
    Q_OBJECT
public:
    EditorDateField(const EditorContext &context,
                    KitDateReader reader,
                    KitDateWriter writer,
                    QWidget *parent = nullptr);

    DateField *field() const { return m_field; }

private:
    void render(const std::optional<LocalDateTime> &date);
    void write(std::optional<LocalDateTime> date);

    EditorContext m_context;
    KitDateWriter m_writer;
    DateField *m_field;
    std::optional<LocalDateTime> m_date;
    Subscription m_follow;
};

// The shown currency's code in an input-like box; a click picks another in the currency
// popover.
class EditorCurrencySelect final : public QWidget
{
    Q_OBJECT
public:
    EditorCurrencySelect(const EditorContext &context, QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }

private:
    QCoro::Task<> pick();
    void render();

    EditorContext m_context;
    QPushButton *m_button;
    Currency m_shown;
    bool m_picking = false;
    Subscription m_follow;
};

// "Total" and the sum of price, shipping and tax in the shown currency, in a tinted box.
class EditorTotalCost final : public QWidget
{
    Q_OBJECT
public:
    EditorTotalCost(const EditorContext &context, QWidget *parent = nullptr);

    QLabel *amount() const { return m_amount; }

private:
    void render();

    EditorContext m_context;
    QLabel *m_title;
    QLabel *m_amount;
    Currency m_currency;
    double m_total = 0;
    Subscription m_currencyFollow;
    Subscription m_totalFollow;
};

} // namespace dazz
