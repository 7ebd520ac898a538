#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QWidget>

#include "desktop/settings/settings_controls.h"
#include "models/currency.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace dazz {

// One currency of the picker: radio mark, code, name, the "Default" pill and the symbol. A
// checkable, exclusive button for assistive tools, checked for the selected currency.
class CurrencyRow final : public PressableButton
{
    Q_OBJECT
public:
    CurrencyRow(Currency currency, bool selected, bool isDefault, QWidget *parent = nullptr);

    const Currency &currency() const { return m_currency; }

    bool isDefault() const { return m_default; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Currency m_currency;
    bool m_default;
};

// The searchable currency list: a search field (focused, at most 40 characters; Enter picks
// the first row), then "Common" and "All currencies", or "No currency found". UI thread.
class CurrencyPickerList final : public QWidget
{
    Q_OBJECT
public:
    CurrencyPickerList(Currency selected,
                       Currency defaultCurrency,
                       QList<Currency> used,
                       std::function<void(const Currency &)> onSelected,
                       QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }

    // The rows shown, in order.
    QList<CurrencyRow *> rows() const;
    // The group headings and the empty notice shown.
    QList<QLabel *> headings() const;

    QLabel *emptyNotice() const { return m_empty; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild(bool keepPlace = false);

    Currency m_selected;
    Currency m_default;
    QList<Currency> m_used;
    std::function<void(const Currency &)> m_onSelected;
    QLineEdit *m_search;
    QLabel *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_listBody = nullptr;
};

// Opens the picker in a 320-px popover under `anchor` (its list at most 400 px high).
// Completes with the chosen currency, or none when the popover closes without one.
QCoro::Task<std::optional<Currency>> showCurrencyPopover(QWidget *anchor,
                                                         Currency defaultCurrency,
                                                         Currency selected,
                                                         QList<Currency> used,
                                                         bool alignLeft = true);

} // namespace dazz
