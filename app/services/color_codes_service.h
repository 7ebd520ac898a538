#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QFutureWatcher>
#include <QHash>

#include "models/color_code_item.h"

namespace dazz {

// Parses one colour table: ";" fields, "\r\n" rows, '"' quotes, a header row, then either
// id;code;name;#RRGGBB or code;name;#RRGGBB rows (chosen by the first data row). Never throws:
// a table it cannot read is logged at error level, naming `source`, and gives no colours.
QList<ColorCodeItem> processColorsFileString(const QString &text, const QString &source = {});

// Reads the bytes of an asset such as "assets/res/dmc_colors.csv"; throws Error. Called on a
// worker thread.
using AssetReader = std::function<QByteArray(const QString &path)>;

// Reads the assets compiled into the app's resources.
AssetReader resourceAssetReader();

// The four colour-code catalogues, read once per process from the asset tables, and lookups
// by colour id. Process-wide; UI thread. Loading starts in the constructor and runs on a
// worker; the lookups answer from memory once it has finished.
class ColorCodesService final
{
public:
    explicit ColorCodesService(AssetReader reader = resourceAssetReader());
    ~ColorCodesService();
    ColorCodesService(const ColorCodesService &) = delete;
    ColorCodesService &operator=(const ColorCodesService &) = delete;

    // Completes when loading has ended: the catalogues, or the error of an asset that could
    // not be read. May be awaited any number of times, also after the end.
    QCoro::Task<QList<ColorsCatalogue>> colorsFuture();

    bool isLoaded() const { return m_loaded; }

    // "Aurora Borealis", "Fairy Dust", "DMC", "Diamond Dotz"; throws Error before loading ends.
    const QList<ColorsCatalogue> &colorCatalogues() const;
    // Where an id is listed twice, the later catalogue (and the later row) wins.
    std::optional<ColorCodeItem> colorById(const QString &colorId) const;
    std::optional<QString> catalogueNameByColorId(const QString &colorId) const;

private:
    struct LoadResult
    {
        QList<ColorsCatalogue> catalogues;
        std::exception_ptr error;
    };

    // Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
    struct FinishedAwaiter
    {
        ColorCodesService *service;

        bool await_ready() const noexcept { return service->m_finished; }

        void await_suspend(std::coroutine_handle<> handle) { service->m_waiters.push_back(handle); }

        void await_resume() const noexcept {}
    };

    static LoadResult loadColorCatalogues(const AssetReader &reader);
    void finish(LoadResult result);

    QFutureWatcher<LoadResult> m_loading;
    bool m_finished = false;
    bool m_loaded = false;
    std::exception_ptr m_error;
    QList<ColorsCatalogue> m_catalogues;
    QHash<QString, ColorCodeItem> m_colorsById;
    QHash<QString, QString> m_catalogueNamesById;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace dazz
