#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QWidget>

#include "blocs/project_colors_controller.h"

class QLabel;
class QLineEdit;

namespace dazz {

class AmountChip;
class AppLocalizations;

// The chip amounts a leftovers row offers before "Other".
inline constexpr std::array<double, 4> kLeftoverChipAmounts{0, 0.5, 1, 2};

// One colour on the leftovers page: swatch, code and name, the spares now, the amount chips
// and, while open, the typed amount field (digits, "." and "," only, at most 7). Shows what it
// is given and reports the user's choices. UI thread.
class LeftoverRow final : public QWidget
{
    Q_OBJECT
public:
    LeftoverRow(const ProjectColor &color, const AppLocalizations &l10n, QWidget *parent = nullptr);

    // `typed` is the open field's text; none closes it.
    void render(const AppLocalizations &l10n,
                const ProjectColor &color,
                double amount,
                const std::optional<QString> &typed);

    AmountChip *chip(int index) const; // 0 to 3 the amounts, 4 "Other"

    QLineEdit *typedField() const { return m_field; }

    QLabel *stock() const { return m_stock; }

Q_SIGNALS:
    void amountPicked(double bags);
    void otherTapped();
    void textTyped(const QString &text);

private:
    QLabel *m_stock;
    std::array<AmountChip *, 5> m_chips{};
    QWidget *m_typedLine;
    QLineEdit *m_field;
};

} // namespace dazz
