#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "models/color_code_item.h"
#include "models/project.h"
#include "repos/drills_stock_repository.h"
#include "utils/state_holder.h"

namespace dazz {

class CustomColorsRepository;
class ProjectsRepository;

struct ColorDetailsState
{
    DrillType drillTypeValue = DrillType::Round;
    QString textBagsInStock; // the bags field: typed, or what the stock holds
    QList<Project> projects; // kits of this drill type needing the colour, once per entry
    ColorCodeItem colorCodeItem;

    static ColorDetailsState initial(DrillType drillType, ColorCodeItem color);

    bool operator==(const ColorDetailsState &) const = default;
};

// "ColorDetailsState(drillTypeValue: DrillType.Round, textBagsInStock: 2, projects: 1 kits,
// colorCodeItem: 310)", for logs and test failures.
QString describe(const ColorDetailsState &state);

// The stock of one colour for one drill type as an editable text, and the kits using it. The
// text is written to the stock only by persistAllChangesIfNeeded(), when it reads as a number
// that differs from the stored one (a colour without a record always gets one). Every stock
// change of this colour replaces the text. One per colour inspector; UI thread.
class ColorDetailsCubit final : public StateHolder<ColorDetailsState>
{
public:
    // Every reference outlives the cubit. Subscribes at once.
    ColorDetailsCubit(ColorCodeItem color,
                      CustomColorsRepository &customColors,
                      DrillType drillType,
                      DrillsStockRepository &stock,
                      ProjectsRepository &projects);

    void watchAll();
    // Half a bag more or less; an unreadable text counts as 0 and nothing goes below 0.
    void onIncrementStock();
    void onDecrementStock();
    void onStockTextEdited(const QString &text);
    // The write is not awaited; the stock change it causes brings the stored value back.
    void persistAllChangesIfNeeded();
    void close() override;

    // "0" for none, else whole numbers without decimals and others with one.
    static QString formattedNumOfDrills(std::optional<double> bags);

private:
    void step(double delta);
    QString formattedStock() const;

    DrillsStockRepository &m_stock;
    ProjectsRepository &m_projects;
    CustomColorsRepository &m_customColors;
    Subscription m_projectsSubscription;
    Subscription m_stockSubscription;
    Subscription m_customColorsSubscription;
    std::optional<CombinedStockRecord> m_stockRecord;
};

} // namespace dazz
