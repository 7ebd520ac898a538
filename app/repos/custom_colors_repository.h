#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QHash>
#include <QList>
#include <QString>

#include "models/color_code_item.h"
#include "utils/subject.h"

namespace dazz {

class SqlRow;
class SyncDatabase;

using CustomColors = QList<ColorCodeItem>;

// The user's own colours, stored as one document. Signed-in scope; UI thread. Changes are
// published at once; their writes run on without being awaited.
class CustomColorsRepository
{
public:
    virtual ~CustomColorsRepository() = default;
    virtual const CustomColors &customColors() const = 0;
    // Every new list; a new listener gets no replay of the current one.
    virtual Subject<CustomColors> &customColorsStream() = 0;
    virtual std::optional<ColorCodeItem> colorById(const QString &colorId) const = 0;
    // Makes a colour with a new "custom_" id and returns it before its write has run.
    virtual ColorCodeItem addNewCustomColor(std::optional<std::uint32_t> color,
                                            QString code,
                                            std::optional<QString> name) = 0;
    // Throws Error when no colour has that id; nothing is published then.
    virtual void updateCustomColor(std::optional<std::uint32_t> color,
                                   QString code,
                                   const QString &colorId,
                                   std::optional<QString> name) = 0;
    virtual void dispose() = 0;

    // The value of the document's "customColors" key: none gives no colours; anything but a
    // list of colour objects throws nlohmann's errors.
    static CustomColors parseCustomColorsJson(const std::optional<nlohmann::ordered_json> &value);
};

// Keeps the list in the user's row "<user id>:customColors" of the table configuration. A
// stored document this version cannot read is kept aside in its own row and reported before
// the next change replaces it, so no device loses the colours it holds.
class PowerSyncCustomColorsRepository final : public CustomColorsRepository
{
public:
    // Told of an unreadable document that was kept aside: the error, the reason.
    using UnreadableReporter = std::function<void(const QString &error, const QString &reason)>;

    PowerSyncCustomColorsRepository(QString userId,
                                    std::shared_ptr<SyncDatabase> database,
                                    UnreadableReporter report = {});
    ~PowerSyncCustomColorsRepository() override;

    const CustomColors &customColors() const override { return m_colors; }

    Subject<CustomColors> &customColorsStream() override { return m_stream; }

    std::optional<ColorCodeItem> colorById(const QString &colorId) const override;
    ColorCodeItem addNewCustomColor(std::optional<std::uint32_t> color,
                                    QString code,
                                    std::optional<QString> name) override;
    void updateCustomColor(std::optional<std::uint32_t> color,
                           QString code,
                           const QString &colorId,
                           std::optional<QString> name) override;
    // Ends the watch, then closes the stream.
    void dispose() override;

    // "custom_" and ten random letters, upper- and lower-case.
    static QString newCustomColorId();

private:
    void onRows(const std::vector<SqlRow> &rows);
    void onCustomColorsUpdated(CustomColors colors);
    void writeCustomColors(const CustomColors &colors);

    QString m_userId;
    std::shared_ptr<SyncDatabase> m_database;
    UnreadableReporter m_report;
    CustomColors m_colors;
    QHash<QString, qsizetype> m_indexById;
    Subject<CustomColors> m_stream;
    Subscription m_watch;
    std::optional<std::pair<QString, QString>> m_unreadable; // stored text, error
};

} // namespace dazz
