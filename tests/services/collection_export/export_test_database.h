/*
 * Prepares a filled user database and ready export options for tests of the collection export, and
 * gives them the means to inspect the result. A test inserts kits, tags, stock and custom colours,
 * hands options() to the service, then reads the archive back with readZip and searches the log
 * with logged. The options point at the fixture's clock and temporary folders, so they must not be
 * used after the fixture is gone.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "log_capture.h"
#include "repo_test_database.h"
#include "repos/projects_repository_powersync.h"
#include "repos/projects_repository_rows.h"
#include "services/collection_export/collection_export_service.h"
#include "services/color_codes_service.h"

namespace dazz::test {

inline const QString kExportUser = QStringLiteral("user1");

// A user's database with kits, tags, stock and custom colours written as sync would, the
// colour catalogues, English texts and folders for the service. Runs in UTC so the tables'
// local dates and times do not depend on the machine's zone.
class ExportTestDatabase : public RepoTestDatabase
{
protected:
    void SetUp() override
    {
        // An unset TZ is kept apart from an empty one, so that TearDown can remove the variable
        // instead of setting it to nothing.
        m_savedZone = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
        qputenv("TZ", "UTC");
        // tzset makes the C library read TZ again. It comes before the base SetUp, so whatever
        // that prepares already sees UTC.
        tzset();
        RepoTestDatabase::SetUp();
        ASSERT_TRUE(m_folders.isValid());
        m_l10n = lookupAppLocalizations(QStringLiteral("en"));
    }

    void TearDown() override
    {
        // The base is taken down while UTC still holds; the zone is put back last.
        RepoTestDatabase::TearDown();
        if (m_savedZone)
            qputenv("TZ", *m_savedZone);
        else
            qunsetenv("TZ");
        tzset();
    }

    CollectionExportService::Options options()
    {
        // A new object on each call, so a test can change a field before passing it on. The two
        // directories are only named here, not created.
        CollectionExportService::Options options;
        options.workDirectory = m_folders.filePath(QStringLiteral("work"));
        options.photoDirectory = m_folders.filePath(QStringLiteral("photos"));
        options.clock = &m_clock;
        options.accountDefault = [] { return Currency::fromCode(QStringLiteral("USD")); };
        options.freeDiskSpace = [](const QString &) { return std::optional<std::int64_t>(); };
        return options;
    }

    void insertKit(const Project &kit)
    {
        // The kit must already have a documentID. It is bound first and the row's values follow,
        // an order that has to match the placeholders of insertSql.
        SqlParams params{*kit.documentID()};
        const SqlParams values = PowerSyncProjectsRepository::rowFromProject(kit);
        params.insert(params.end(), values.begin(), values.end());
        exec(project_rows::insertSql(), params);
    }

    void insertTag(const QString &id, const QString &label, double position)
    {
        exec(QStringLiteral("INSERT INTO tags (id, label, color, position) VALUES (?, ?, ?, ?)"),
             {id, label, QStringLiteral("BLUE"), position});
    }

    void insertStock(const QString &id, std::optional<QString> colorId, double round, double square)
    {
        exec(QStringLiteral(
                 "INSERT INTO drillsStock (id, colorId, Round, Square) VALUES (?, ?, ?, ?)"),
             {id, std::move(colorId), round, square});
    }

    void setCustomColorsData(const QString &data)
    {
        // The row's id joins the user and a suffix, giving user1:customColors.
        exec(QStringLiteral("INSERT OR REPLACE INTO configuration (id, data) VALUES (?, ?)"),
             {QString(kExportUser + QStringLiteral(":customColors")), data});
    }

    QTemporaryDir m_folders;
    // The fixture does not load it: lookups find nothing until colorsFuture has finished.
    ColorCodesService m_colors;
    std::unique_ptr<AppLocalizations> m_l10n;
    std::optional<QByteArray> m_savedZone;
};

// One entry of an archive as libzip reads it back.
struct ZipEntryInfo
{
    std::string name;
    // The method number of the ZIP format, such as 0 for stored and 8 for deflated.
    int method = 0;
    unsigned mode = 0;
    std::time_t mtime = 0;
    QByteArray bytes;
};

// Unpacks the entries into memory in archive order. An archive that cannot be opened records a
// failure and gives an empty list, and the test runs on.
inline std::vector<ZipEntryInfo> readZip(const QString &path)
{
    std::vector<ZipEntryInfo> entries;
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!archive) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << error;
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        ZipEntryInfo entry;
        // The name belongs to the archive, so it is copied before zip_discard frees it.
        entry.name = stat.name;
        entry.method = stat.comp_method;
        entry.mtime = stat.mtime;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(
            archive, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
        // Unix modes sit in the upper 16 bits. The mask drops the file type: 0x81A40000 becomes
        // 0100644, then 0644.
        entry.mode = (attributes >> 16) & 07777;
        entry.bytes.resize(static_cast<qsizetype>(stat.size));
        zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    return entries;
}

inline std::vector<std::string> entryNames(const std::vector<ZipEntryInfo> &entries)
{
    std::vector<std::string> names;
    for (const auto &entry : entries)
        names.push_back(entry.name);
    return names;
}

inline bool logged(const LogCapture &logs, const QString &part)
{
    const QStringList lines = logs.all();
    return std::any_of(
        lines.cbegin(), lines.cend(), [&part](const QString &line) { return line.contains(part); });
}

// A file that cannot be opened records a failure and gives empty bytes.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

} // namespace dazz::test
