/*
 * Shows one period's spending, sales and gifts on a card whose widgets are built once and refilled
 * by each render. The static functions turn the money snapshot into rows and texts without
 * touching a widget, and render puts their results in place. A callback handed to render decides
 * whether the spending line is a link or plain text. Between renders the section keeps that
 * callback and the shop meters, which are passed back in for the next set of rows.
 */
#include "desktop/stats/stats_money_section.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "services/statistics/stats_format.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr qsizetype kStatsMoneySectionShownShops = 4;
} // namespace

StatsMoneySection::StatsMoneySection(QWidget *parent)
    : StatsCard(parent)
    , m_title(statsLabel(u"moneyTitle"_s, this))
    , m_heading(statsLabel(u"moneyHeading"_s, this))
    , m_spent(statsLabel(u"moneySpent"_s, this))
    , m_otherCurrencies(statsLabel(u"moneyOtherCurrencies"_s, this))
    , m_spendingLink(new StatsHintLink(this))
    , m_spendingText(statsLabel(u"moneySpendingText"_s, this))
    , m_bars(new StatsBarsChart(this))
    , m_rule(new StatsRule(this))
    , m_shops(new QWidget(this))
    , m_sales(new StatsInfoList(this))
    , m_note(statsLabel(u"moneyNote"_s, this))
{
    setObjectName(u"statsMoneySection"_s);
    setStatsTextMargins(m_heading, QMargins(0, 6, 0, 0));
    m_otherCurrencies->setTextFormat(Qt::RichText);
    setStatsTextMargins(m_otherCurrencies, QMargins(0, 2, 0, 2));
    m_spendingLink->setObjectName(u"moneySpendingLink"_s);
    setStatsTextMargins(m_spendingText, QMargins(0, 2, 0, 0));
    m_bars->setObjectName(u"moneyBars"_s);
    m_shops->setObjectName(u"moneyShops"_s);
    auto *shops = new QVBoxLayout(m_shops);
    shops->setContentsMargins(0, 0, 0, 0);
    shops->setSpacing(0);
    shops->addStretch(1);
    m_sales->setObjectName(u"moneySales"_s);
    m_sales->setPlain(true);
    setStatsTextMargins(m_note, QMargins(0, 14, 0, 0));
    // The handler looks up m_missingPrice when clicked, so this single connection serves whichever
    // callback the latest render stored.
    connect(m_spendingLink, &QAbstractButton::clicked, this, [this] {
        if (m_missingPrice)
            m_missingPrice();
    });

    QVBoxLayout *layout = body();
    layout->addWidget(m_title);
    layout->addWidget(m_heading);
    layout->addWidget(m_spent);
    layout->addWidget(m_otherCurrencies);
    // Link and plain text stand in neighbouring places and get the same wording; render shows
    // exactly one of them, so the line keeps its position on the card.
    layout->addWidget(m_spendingLink);
    layout->addWidget(m_spendingText);
    layout->addSpacing(14);
    layout->addWidget(m_bars);
    layout->addSpacing(16);
    layout->addWidget(m_rule);
    layout->addSpacing(14);
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(m_shops, 3, Qt::AlignTop);
    row->addWidget(m_sales, 2, Qt::AlignTop);
    layout->addLayout(row);
    layout->addWidget(m_note);
    layout->addStretch(1);
}

// Takes the shops in the order given and sorts nothing, so the caller must pass the biggest first.
// Amounts of 50, 30, 20, 10, 5 and 3 give four named rows and a fifth with 8, its kits summed the
// same way. Up to four shops give no summed row, and an empty list gives no rows.
QList<StatsMoneySection::ShopRow> StatsMoneySection::shopRows(const QList<StatsNameTotal> &shops,
                                                              const AppLocalizations &l10n)
{
    QList<ShopRow> rows;
    for (qsizetype i = 0; i < std::min(shops.size(), kStatsMoneySectionShownShops); ++i)
        rows.append({shops[i].name, shops[i].amount, shops[i].kits});
    // With exactly five shops the fifth is folded too: its amount and kits stay, its name gives
    // way to the common one.
    if (shops.size() > kStatsMoneySectionShownShops) {
        ShopRow other{l10n.statsOtherShops(), 0, 0};
        for (qsizetype i = kStatsMoneySectionShownShops; i < shops.size(); ++i) {
            other.amount += shops[i].amount;
            other.kits += shops[i].kits;
        }
        rows.append(other);
    }
    return rows;
}

QString StatsMoneySection::spendingLine(const StatsMoney &money,
                                        const StatsFormat &format,
                                        const AppLocalizations &l10n)
{
    QString line = l10n.statsSpentKits(money.orderedKits, money.pricedKits);
    // pricedInCurrency is the divisor, so zero has to skip the average: 120 spent on 4 such kits
    // adds 30 per kit. Hidden money drops the average as well and leaves just the kit counts.
    if (!format.moneyHidden() && money.pricedInCurrency != 0)
        line += u' ' + l10n.statsPerKit(format.money(money.spent / money.pricedInCurrency));
    return line;
}

StatsInfoEntry StatsMoneySection::earnedEntry(const StatsMoney &money,
                                              const StatsFormat &format,
                                              const AppLocalizations &l10n)
{
    StatsInfoEntry entry;
    entry.label = l10n.statsEarnedFromSales();
    // Gathered before the value and caption are chosen, because both depend on whether another
    // currency had sales.
    for (const StatsCurrencyTotal &other : money.otherCurrencies) {
        if (other.soldKits > 0)
            entry.more.append({u"+ "_s + format.money(other.earned, other.currency),
                               l10n.statsSoldFrom(other.soldKits)});
    }
    // Sales in another currency alone still show the main amount, so the "+" lines have a figure
    // to follow; the "none" text appears when nothing was sold in any currency.
    entry.value =
        money.soldKits > 0 || !entry.more.isEmpty() ? format.money(money.earned) : l10n.statsNone();
    if (money.soldKits > 0) {
        QString caption = l10n.statsSoldFrom(money.soldKits);
        // profit is tested for presence, not for its value: a profit of 0 is written with the
        // "more" text. A loss of -15 is negated and passed as 15, since the choice of text already
        // tells the direction. The count passed along is soldWithCost, which can differ from the
        // soldKits named just before.
        if (!format.moneyHidden() && money.profit) {
            caption += u", "_s;
            caption += *money.profit >= 0
                           ? l10n.statsProfitMore(money.soldWithCost, format.money(*money.profit))
                           : l10n.statsProfitLess(money.soldWithCost, format.money(-*money.profit));
        }
        entry.caption = caption;
    } else if (entry.more.isEmpty()) {
        entry.caption = format.noSales();
    }
    return entry;
}

void StatsMoneySection::render(const StatsLook &look,
                               const StatsMoney &money,
                               const StatsFormat &format,
                               const LocalDateTime &now,
                               const AppLocalizations &l10n,
                               std::function<void()> missingPrice)
{
    setLook(look);
    // Replaced by each render, so an empty function turns the link back into plain text.
    m_missingPrice = std::move(missingPrice);
    m_title->setText(l10n.statsMoneyTitle());
    styleSectionTitle(m_title, look);
    const QString heading = format.spentHeading();
    m_heading->setText(heading);
    setStatsTextStyle(m_heading, look.mutedText, 15);
    m_spent->setText(format.money(money.spent));
    setStatsTextStyle(m_spent, look.text, 32, 700);

    QList<StatsMoreLine> others;
    // Chosen by pricedKits, while earnedEntry goes by soldKits: a currency with sales but no
    // priced kits appears only among the earnings.
    for (const StatsCurrencyTotal &other : money.otherCurrencies) {
        if (other.pricedKits > 0)
            others.append({u"+ "_s + format.money(other.spent, other.currency),
                           l10n.statsOnKits(other.pricedKits)});
    }
    m_otherCurrencies->setText(statsMoreLinesHtml(look, others));
    m_otherCurrencies->setVisible(!others.isEmpty());
    setStatsTextStyle(m_otherCurrencies, look.text, 15);

    const QString spending = spendingLine(money, format, l10n);
    const bool link = static_cast<bool>(m_missingPrice);
    m_spendingLink->setText(spending);
    m_spendingLink->setLook(look);
    m_spendingLink->setVisible(link);
    m_spendingText->setText(spending);
    m_spendingText->setVisible(!link);
    setStatsTextStyle(m_spendingText, look.mutedText, 14);

    // The formatter holds format by reference, so it must not be called once the caller's format
    // is gone.
    m_bars->setBars(
        look,
        money.buckets,
        format,
        [&format](double value) { return format.money(value); },
        heading,
        now);
    m_rule->setColor(look.line);
    renderShops(look, shopRows(money.shops, l10n), format, l10n);
    m_sales->setEntries(
        look,
        {earnedEntry(money, format, l10n),
         {std::nullopt, l10n.statsGivenAway(), l10n.statsKitCount(money.giftedKits), {}}});
    m_note->setText(l10n.statsCurrencyNote());
    styleNote(m_note, look);
}

void StatsMoneySection::renderShops(const StatsLook &look,
                                    const QList<ShopRow> &rows,
                                    const StatsFormat &format,
                                    const AppLocalizations &l10n)
{
    // The earlier meters go in and the returned list replaces them; the loop below needs at least
    // one meter per row. The cast relies on the constructor having given m_shops a QVBoxLayout.
    m_shopRows = statsMeterRows(m_shops,
                                static_cast<QVBoxLayout *>(m_shops->layout()),
                                m_shopRows,
                                rows.size(),
                                {4, 6, 6, true},
                                u"shopRow"_s);
    // Bars are scaled to the largest row, which may be the summed one: with 50, 30, 20, 10 and a
    // rest of 60, the first shop fills 50 / 60, about 0.83. If no amount is positive, max stays 0
    // and the fraction is set to 0 instead of dividing by it.
    double max = 0;
    for (const ShopRow &row : rows)
        max = std::max(max, row.amount);
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_shopRows[i]->setRow(look,
                              rows[i].name,
                              format.money(rows[i].amount),
                              max > 0 ? rows[i].amount / max : 0,
                              look.chartStrong,
                              l10n.statsKitCount(rows[i].kits));
}

} // namespace dazz
