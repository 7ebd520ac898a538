#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "in_memory_preferences.h"
#include "repo_test_database.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository_powersync.h"
#include "services/color_codes_service.h"
#include "utils/dazz_shared_preferences.h"

namespace dazz::test {

// Two small catalogues: "Aurora Borealis" with one colour and "DMC" with codes that sort
// and search in telling ways.
inline AssetReader colorsTabCatalogues()
{
    return [](const QString &path) -> QByteArray {
        if (path.endsWith(u"dmc_colors.csv"_qs)) {
            return "id;code;name;hex\r\n"
                   "310;310;Black;#000000\r\n"
                   "B5200;B5200;Snow White;#FFFFFE\r\n"
                   "ecru;Ecru;Ecru;#F0EADA\r\n"
                   "blanc;BLANC;White;#FFFFFF\r\n"
                   "3865;3865;Blanc;#FDFCF9\r\n"
                   "A321;A321;Red Alt;#C72B3C\r\n"
                   "321;321;Christmas Red;#C72B3B\r\n";
        }
        if (path.endsWith(u"ab_colors.csv"_qs))
            return "id;code;name;hex\r\nab1;AB1;Opal;#F3EFF8\r\n";
        return "id;code;name;hex\r\n";
    };
}

// The user's repositories over a real local database, the catalogues and the preferences
// the colours tab reads.
class ColorsTabFixture : public RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        runTask(m_colorCodes.colorsFuture());
        runTask(m_preferences.initialize());
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_stock = std::make_unique<PowerSyncDrillsStockRepository>(m_db);
        m_custom = std::make_unique<PowerSyncCustomColorsRepository>(u"user"_qs, m_db);
        settle();
    }

    void TearDown() override
    {
        m_custom->dispose();
        m_stock->dispose();
        m_projects->dispose();
        settle();
        m_custom.reset();
        m_stock.reset();
        m_projects.reset();
        RepoTestDatabase::TearDown();
    }

    // Stores a kit needing `colorIds` (0 bags each unless given) and returns its id.
    QString storeKit(DrillType type,
                     const QStringList &colorIds,
                     bool wishList = false,
                     double bags = 0,
                     const QString &name = u"Kit"_qs)
    {
        QList<BagsRequiredRecord> records;
        for (const QString &colorId : colorIds)
            records.append(BagsRequiredRecord(type, colorId, bags));
        const Project kit(type,
                          FullOrPartialDrillType::Full,
                          wishList ? ProjectStatusTypes::WishList : ProjectStatusTypes::Started,
                          {.projectName = name, .isWishList = wishList, .bagsRequired = records});
        const auto result = runTask(m_projects->insertProject(kit));
        settle();
        return *std::get<Project>(result).documentID();
    }

    void setStock(const QList<StockTotal> &totals)
    {
        runTask(m_stock->restoreBags(totals));
        settle();
    }

    double stored(const QString &colorId, DrillType type) const
    {
        const auto record = m_stock->getStockRecordOrNull(colorId);
        return record ? record->bagsLeft(type) : -1;
    }

    ColorCodesService m_colorCodes{colorsTabCatalogues()};
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    std::unique_ptr<ProjectsRepository> m_projects;
    std::unique_ptr<PowerSyncDrillsStockRepository> m_stock;
    std::unique_ptr<PowerSyncCustomColorsRepository> m_custom;
};

} // namespace dazz::test
