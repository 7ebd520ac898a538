#pragma once

#include <functional>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "desktop/stats/stats_blocks.h"
#include "models/date_time.h"
#endif

class QHBoxLayout;

namespace dazz {

class AppLocalizations;
class StatsFormat;

// "Money": what the period's kits cost, what sold kits earned and what was given away.
class StatsMoneySection final : public StatsCard
{
    Q_OBJECT
public:
    struct ShopRow
    {
        QString name;
        double amount = 0;
        int kits = 0;
        bool operator==(const ShopRow &) const = default;
    };

    explicit StatsMoneySection(QWidget *parent = nullptr);

    // `missingPrice` set: the spending line is a link that calls it.
    void render(const StatsLook &look,
                const StatsMoney &money,
                const StatsFormat &format,
                const LocalDateTime &now,
                const AppLocalizations &l10n,
                std::function<void()> missingPrice);

    // The four biggest shops, then the rest summed up as "Other shops".
    static QList<ShopRow> shopRows(const QList<StatsNameTotal> &shops,
                                   const AppLocalizations &l10n);
    static QString
    spendingLine(const StatsMoney &money, const StatsFormat &format, const AppLocalizations &l10n);
    static StatsInfoEntry
    earnedEntry(const StatsMoney &money, const StatsFormat &format, const AppLocalizations &l10n);

private:
    void renderShops(const StatsLook &look,
                     const QList<ShopRow> &rows,
                     const StatsFormat &format,
                     const AppLocalizations &l10n);

    QLabel *m_title;
    QLabel *m_heading;
    QLabel *m_spent;
    QLabel *m_otherCurrencies;
    StatsHintLink *m_spendingLink;
    QLabel *m_spendingText;
    StatsBarsChart *m_bars;
    StatsRule *m_rule;
    QWidget *m_shops;
    QList<StatsMeterRow *> m_shopRows;
    StatsInfoList *m_sales;
    QLabel *m_note;
    std::function<void()> m_missingPrice;
};

} // namespace dazz
