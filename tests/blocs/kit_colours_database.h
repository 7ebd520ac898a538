/*
 * Builds the colour services in a fixed order: the base fixture opens the database, the catalogues
 * and preferences finish loading, and then the repositories are created on that database. A test
 * stores a kit with storeKit and passes the id to followKit, which hands a controller raw pointers
 * to the fixture's members. Those pointers are why teardown runs in reverse, from controllers
 * through repositories to the database.
 */
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "blocs/project_colors_controller.h"
#include "in_memory_preferences.h"
#include "repo_test_database.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "time_tracking_fakes.h"
#include "utils/dazz_shared_preferences.h"

namespace dazz::test {

// The user's kits, stock and own colours over a real local database, with the catalogues a
// test gives: what every test of a kit's colours stands on. Controllers it makes are disposed
// before the repositories.
class KitColoursDatabase : public RepoTestDatabase
{
protected:
    explicit KitColoursDatabase(AssetReader catalogues)
        : m_colorCodes(std::move(catalogues))
    {}

    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        runTask(m_colorCodes.colorsFuture());
        runTask(m_preferences.initialize());
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_stock = std::make_unique<PowerSyncDrillsStockRepository>(m_db);
        m_custom = std::make_unique<PowerSyncCustomColorsRepository>(QStringLiteral("user"), m_db);
        settle();
    }

    void TearDown() override
    {
        // The controllers hold raw pointers to the repositories, and a test may still own a shared
        // pointer to one, so clearing the list alone would not be enough to stop it.
        for (const auto &controller : m_controllers)
            controller->dispose();
        m_controllers.clear();
        m_custom->dispose();
        m_stock->dispose();
        m_projects->dispose();
        // Work still pending after the dispose calls gets its turn here, while the repositories
        // and the database exist.
        settle();
        m_custom.reset();
        m_stock.reset();
        m_projects.reset();
        RepoTestDatabase::TearDown();
    }

    static QList<BagsRequiredRecord>
    bagsFor(DrillType type, const QStringList &colorIds, double bags = 0)
    {
        QList<BagsRequiredRecord> records;
        // Makes one record per id in the given order; a repeated id gives a repeated record.
        for (const QString &colorId : colorIds)
            records.append(BagsRequiredRecord(type, colorId, bags));
        return records;
    }

    // Stores the kit and returns its id.
    QString storeKit(const Project &kit)
    {
        const auto result = runTask(m_projects->insertProject(kit));
        settle();
        // std::get throws when the insert answered with something other than a project, so a
        // failed insert ends the test here.
        return *std::get<Project>(result).documentID();
    }

    ProjectColorsServices colorsServices()
    {
        return {m_custom.get(),
                m_stock.get(),
                m_projects.get(),
                &m_colorCodes,
                &m_analytics,
                &m_clock,
                &m_preferences};
    }

    // A controller following the stored kit, disposed at the end of the test.
    std::shared_ptr<ProjectColorsController> followKit(const QString &kitId)
    {
        // The lookup is dereferenced unchecked, so kitId must belong to a kit that is already
        // stored, such as one from storeKit.
        auto controller = ProjectColorsController::make(colorsServices(),
                                                        *m_projects->projectByDocumentId(kitId));
        controller->watchAll();
        m_controllers.push_back(controller);
        return controller;
    }

    void setStock(const QList<StockTotal> &totals)
    {
        runTask(m_stock->restoreBags(totals));
        settle();
    }

    // The stored bags of the colour, or `missing` without a record.
    double stockOf(const QString &colorId, DrillType type, double missing = 0) const
    {
        // A record holding zero bags gives 0, not `missing`: passing -1 lets a test tell an empty
        // stock from no record.
        const auto record = m_stock->getStockRecordOrNull(colorId);
        return record ? record->bagsLeft(type) : missing;
    }

    ColorCodesService m_colorCodes;
    InMemoryPreferences m_store;
    // Members are initialised in declaration order, so m_store has to stay above this line, as
    // m_events has to stay above m_analytics.
    DazzSharedPreferences m_preferences{m_store, m_clock};
    RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    std::unique_ptr<PowerSyncProjectsRepository> m_projects;
    std::unique_ptr<PowerSyncDrillsStockRepository> m_stock;
    std::unique_ptr<PowerSyncCustomColorsRepository> m_custom;

private:
    std::vector<std::shared_ptr<ProjectColorsController>> m_controllers;
};

} // namespace dazz::test
