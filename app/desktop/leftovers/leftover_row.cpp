/*
 * Builds one colour's row: swatch, name and current stock, chips for fixed amounts, and a line for
 * typing another amount. Clicks and edits are only passed on as signals; which chip is selected
 * and whether the typed line shows is decided by the arguments of render. The constructor ends
 * with a first render, so the widgets must all exist by then.
 */
#include "desktop/leftovers/leftover_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "desktop/leftovers/leftovers_parts.h"
#include "l10n/app_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "styles/style_properties.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {

LeftoverRow::LeftoverRow(const ProjectColor &color, const AppLocalizations &l10n, QWidget *parent)
    : QWidget(parent)
    , m_stock(new QLabel(this))
    , m_typedLine(new QWidget(this))
    , m_field(new QLineEdit(m_typedLine))
{
    setObjectName(u"leftoverRow:"_s + color.item.colorId);
    m_stock->setObjectName(u"stockNow"_s);
    setTone(m_stock, Tone::Muted);
    setTextRole(m_stock, TextRole::BodySmall);
    auto *label = new ElidedLabel(this);
    const QString code = color.displayCode();
    const QString name = color.item.colorName.value_or(QString());
    label->setText(name.isEmpty() ? code : code + u"  "_s + name);
    setFontWeight(label, 600);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new ColourSwatch(color.item.color, 28, this));
    top->addWidget(label, 1);
    top->addWidget(m_stock);

    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(6, 6, chips);
    // Indents the chips to start under the label: 28 for the swatch plus 10 for the spacing. The
    // typed line uses the same 38.
    flow->setContentsMargins(38, 0, 0, 0);
    for (std::size_t i = 0; i < kLeftoverChipAmounts.size(); ++i) {
        const double bags = kLeftoverChipAmounts.at(i);
        const QString text = formattedBags(bags);
        auto *chip = new AmountChip(text, l10n.leftoverAmountOf(text, code), chips);
        chip->setObjectName(u"chip%1"_s.arg(i));
        flow->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, bags] { Q_EMIT amountPicked(bags); });
        m_chips.at(i) = chip;
    }
    auto *other =
        new AmountChip(l10n.leftoversOther(), l10n.leftoversOther() + u", "_s + code, chips);
    other->setObjectName(u"chipOther"_s);
    flow->addWidget(other);
    connect(other, &QPushButton::clicked, this, [this] { Q_EMIT otherTapped(); });
    // Index 4 belongs to this chip, so the fixed amounts may fill only 0 to 3.
    m_chips.at(4) = other;

    auto *amountLabel = new QLabel(l10n.leftoversAmount(), m_typedLine);
    auto *after = new QLabel(l10n.bagsAddedToSpares(), m_typedLine);
    setTone(after, Tone::Muted);
    m_field->setObjectName(u"typedAmount"_s);
    m_field->setMaxLength(7);
    // Limits the characters, not the form: "1,,5" passes too, so textTyped carries raw text and
    // not a checked number.
    m_field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]{0,7}"_s), m_field));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setFixedWidth(90);
    m_field->setAccessibleName(l10n.leftoversAmount());
    // textEdited fires for the user's edits but not for setText, so the text set in render does
    // not come back as a signal.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        Q_EMIT textTyped(text);
    });
    auto *typedRow = new QHBoxLayout(m_typedLine);
    typedRow->setContentsMargins(38, 0, 0, 0);
    typedRow->setSpacing(8);
    typedRow->addWidget(amountLabel);
    typedRow->addWidget(m_field);
    typedRow->addWidget(after, 1);
    m_typedLine->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(8);
    column->addLayout(top);
    column->addWidget(chips);
    column->addWidget(m_typedLine);
    // Starts with amount 0 and no typed text, which leaves the typed line closed.
    render(l10n, color, 0, std::nullopt);
}

AmountChip *LeftoverRow::chip(int index) const
{
    return m_chips.at(std::size_t(index));
}

void LeftoverRow::render(const AppLocalizations &l10n,
                         const ProjectColor &color,
                         double amount,
                         const std::optional<QString> &typed)
{
    m_stock->setText(l10n.sparesNow(formattedBags(color.bagsInStock)));
    for (std::size_t i = 0; i < kLeftoverChipAmounts.size(); ++i)
        m_chips.at(i)->setSelected(!typed && amount == kLeftoverChipAmounts.at(i));
    m_chips.at(4)->setSelected(typed.has_value());
    // Has to be read before setVisible changes it. isHidden tells whether the line itself was
    // hidden, whereas isVisible would also be false while a parent is not shown.
    const bool opening = typed && m_typedLine->isHidden();
    m_typedLine->setVisible(typed.has_value());
    // Setting text moves the cursor to the end, so equal text is left alone and the user can edit
    // in the middle.
    if (typed && m_field->text() != *typed)
        m_field->setText(*typed);
    // Focus moves only when the line opens; later renders leave it where the user put it.
    if (opening)
        m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace dazz
