// Download protocol of the stand-in sync service.
//
// Every change the server stores for a user gets the next number of that user's op counter;
// a checkpoint is such a number. The client asks
//     GET /api/sync/stream?checkpoint=<n>        Authorization: Bearer <ID token>
// and receives, as a chunked response, blank heartbeat lines followed by one JSON line
//     {"checkpoint": <m>, "changes": [{"op": "PUT", "table": t, "id": i, "data": {...}},
//                                      {"op": "DELETE", "table": t, "id": i}, ...]}
// after which the response ends. For checkpoint 0 (a fresh client) or one the server never
// issued, the changes are the whole history: a PUT per live row and a DELETE per deleted one,
// so that a client which holds rows already (sent up before its first download) drops those
// deleted elsewhere meanwhile. Otherwise they are the rows changed after <n>. Either way they
// come oldest first, and <m> covers exactly the changes sent. When nothing changed since <n>
// the server holds the request until a change arrives or about 25 s pass, then answers with
// no changes (a long poll); the heartbeats let it notice a client that went away. The client
// applies the changes in one transaction, stores <m> and asks again from there. With
// &wait=0 the server answers at once, changed or not: the client looks at the server's rows
// before it uploads changes of list columns, to merge them.
//
// Upload: POST /api/sync/upload with {"batch": [{"op", "table", "id", "data"?}, ...]} applies
// PUT (replace the row), PATCH (merge the columns) and DELETE in one transaction and answers
// {"errors": [...]} naming the entries it rejected (unknown op or table, bad id or data).

#include "sync_routes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <httplib.h>

#include "backend_context.h"
#include "utils/bounded_json.h"

namespace dazz::backend {
namespace {

constexpr auto kLongPoll = std::chrono::seconds(25);
constexpr auto kHeartbeat = std::chrono::milliseconds(200);
constexpr std::size_t kMaxIdLength = 200;
constexpr std::size_t kUploadBodyLimit = std::size_t{16} * 1024 * 1024;

const std::array<std::string_view, 4> kTables = {
    "projects", "drillsStock", "configuration", "tags"};

// Wakes the long polls of a user when that user's data changes.
class ChangeSignal
{
public:
    void notify()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_version;
        }
        m_changed.notify_all();
    }

    std::uint64_t version() const
    {
        const std::lock_guard lock(m_mutex);
        return m_version;
    }

    // Waits until the version differs from `seen` or `slice` passes.
    void waitFor(std::uint64_t seen, std::chrono::milliseconds slice)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, slice, [&] { return m_version != seen; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_version = 0;
};

struct SyncState
{
    Storage &storage;
    ChangeSignal changes;
};

void createSchema(Storage &storage)
{
    storage.executeScript(
        "CREATE TABLE IF NOT EXISTS sync_rows (user_id TEXT NOT NULL, tbl TEXT NOT NULL, "
        "row_id TEXT NOT NULL, data TEXT, deleted INTEGER NOT NULL DEFAULT 0, "
        "op_id INTEGER NOT NULL, PRIMARY KEY (user_id, tbl, row_id));"
        "CREATE INDEX IF NOT EXISTS sync_rows_by_op ON sync_rows (user_id, op_id);"
        "CREATE TABLE IF NOT EXISTS sync_counters (user_id TEXT PRIMARY KEY NOT NULL, "
        "op_id INTEGER NOT NULL);");
}

bool isKnownTable(const std::string &table)
{
    return std::find(kTables.begin(), kTables.end(), table) != kTables.end();
}

bool isPlainColumn(const std::string &name)
{
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (name.empty() || !letter(name.front()))
        return false;
    return std::all_of(
        name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

std::int64_t currentCheckpoint(Storage &storage, const std::string &user)
{
    const auto row = storage.queryOne("SELECT op_id FROM sync_counters WHERE user_id = ?", {user});
    return row ? row->integer("op_id") : 0;
}

std::int64_t nextOpId(Storage &storage, const std::string &user)
{
    storage.execute("INSERT INTO sync_counters (user_id, op_id) VALUES (?, 1) "
                    "ON CONFLICT(user_id) DO UPDATE SET op_id = op_id + 1",
                    {user});
    return currentCheckpoint(storage, user);
}

// Why an entry cannot be applied, or empty when it can.
std::string rejection(const Json &entry)
{
    if (!entry.is_object())
        return "entry is not an object";
    const auto opField = entry.find("op");
    const auto op = opField != entry.end() && opField->is_string() ? opField->get<std::string>()
                                                                   : std::string();
    if (op != "PUT" && op != "PATCH" && op != "DELETE")
        return "unknown op";
    if (!entry.contains("table") || !entry["table"].is_string()
        || !isKnownTable(entry["table"].get<std::string>()))
        return "unknown table";
    if (!entry.contains("id") || !entry["id"].is_string() || entry["id"].get<std::string>().empty()
        || entry["id"].get<std::string>().size() > kMaxIdLength)
        return "invalid id";
    if (op == "DELETE")
        return {};
    if (!entry.contains("data") || !entry["data"].is_object())
        return "data is not an object";
    for (const auto &[key, value] : entry["data"].items()) {
        if (!isPlainColumn(key) || key == "id")
            return "invalid column " + key;
        if (value.is_object() || value.is_array())
            return "column " + key + " is not a plain value";
    }
    return {};
}

// Applies a valid entry; returns why it was refused instead, or empty.
std::string applyEntry(Storage &storage, const std::string &user, const Json &entry)
{
    const auto op = entry["op"].get<std::string>();
    const auto table = entry["table"].get<std::string>();
    const auto id = entry["id"].get<std::string>();
    Json data = Json::object();
    if (op == "PATCH") {
        const auto existing = storage.queryOne("SELECT data FROM sync_rows WHERE user_id = ? AND "
                                               "tbl = ? AND row_id = ? AND deleted = 0",
                                               {user, table, id});
        // a partial row would come back to every device as a broken kit; whole-row puts
        // still recreate a deleted row
        if (!existing)
            return "row does not exist";
        if (!existing->isNull("data"))
            data = parseBoundedJsonOrDiscarded(existing->text("data"), kLargeJsonBytes, "row");
        if (!data.is_object())
            data = Json::object();
        for (const auto &[key, value] : entry["data"].items())
            data[key] = value;
    } else if (op == "PUT") {
        data = entry["data"];
    }
    const std::int64_t opId = nextOpId(storage, user);
    if (op == "DELETE") {
        storage.execute(
            "INSERT OR REPLACE INTO sync_rows (user_id, tbl, row_id, data, deleted, op_id) "
            "VALUES (?, ?, ?, NULL, 1, ?)",
            {user, table, id, opId});
        return {};
    }
    storage.execute("INSERT OR REPLACE INTO sync_rows (user_id, tbl, row_id, data, deleted, op_id) "
                    "VALUES (?, ?, ?, ?, 0, ?)",
                    {user, table, id, data.dump(), opId});
    return {};
}

Json changesSince(Storage &storage, const std::string &user, std::int64_t checkpoint)
{
    // one read of counter and rows: an upload committed in between would otherwise come with
    // an older checkpoint than its rows
    const auto [current, rows] = storage.transaction([&] {
        const std::int64_t last = currentCheckpoint(storage, user);
        const std::int64_t after = checkpoint > last ? 0 : std::max<std::int64_t>(checkpoint, 0);
        return std::pair(last,
                         storage.query("SELECT tbl, row_id, data, deleted FROM sync_rows "
                                       "WHERE user_id = ? AND op_id > ? ORDER BY op_id",
                                       {user, after}));
    });
    Json changes = Json::array();
    for (const auto &row : rows) {
        Json change{{"op", row.integer("deleted") ? "DELETE" : "PUT"},
                    {"table", row.text("tbl")},
                    {"id", row.text("row_id")}};
        if (!row.integer("deleted")) {
            Json data = parseBoundedJsonOrDiscarded(row.text("data"), kLargeJsonBytes, "row");
            if (!data.is_object()) {
                std::cerr << "backend: sync row skipped, its data is unreadable: table="
                          << row.text("tbl") << " id=" << row.text("row_id") << std::endl;
                continue;
            }
            change["data"] = std::move(data);
        }
        changes.push_back(std::move(change));
    }
    return Json{{"checkpoint", current}, {"changes", changes}};
}

void handleUpload(BackendContext &context,
                  SyncState &state,
                  const httplib::Request &request,
                  httplib::Response &response)
{
    const std::string user = context.requireUser(request);
    const Json body = parseJsonObject(request);
    if (!body.contains("batch") || !body["batch"].is_array())
        throw HttpFailure(400, "MISSING_BATCH");
    Json errors = Json::array();
    state.storage.transaction([&] {
        std::size_t index = 0;
        for (const auto &entry : body["batch"]) {
            std::string why = rejection(entry);
            if (why.empty())
                why = applyEntry(state.storage, user, entry);
            if (!why.empty()) {
                Json error{{"index", index}, {"message", why}};
                if (entry.is_object()) {
                    for (const char *key : {"op", "table", "id"}) {
                        // echoed so the client can name the entry; a plain short text only
                        if (const auto it = entry.find(key);
                            it != entry.end() && it->is_string()
                            && it->get_ref<const std::string &>().size() <= kMaxIdLength)
                            error[key] = *it;
                    }
                }
                errors.push_back(std::move(error));
            }
            ++index;
        }
    });
    state.changes.notify();
    sendJson(response, Json{{"errors", errors}});
}

void handleStream(BackendContext &context,
                  const std::shared_ptr<SyncState> &state,
                  const httplib::Request &request,
                  httplib::Response &response)
{
    const std::string user = context.requireUser(request);
    std::int64_t checkpoint = 0;
    if (request.has_param("checkpoint")) {
        try {
            checkpoint = std::stoll(request.get_param_value("checkpoint"));
        } catch (const std::exception &) {
            throw HttpFailure(400, "INVALID_CHECKPOINT");
        }
    }
    const bool waits = request.get_param_value("wait") != "0";
    response.set_chunked_content_provider(
        "application/x-ndjson",
        [state, user, checkpoint, waits, deadline = std::chrono::steady_clock::now() + kLongPoll](
            std::size_t, httplib::DataSink &sink) {
            const std::uint64_t seen = state->changes.version();
            Json answer = changesSince(state->storage, user, checkpoint);
            const bool fresh =
                checkpoint <= 0 || answer["checkpoint"].get<std::int64_t>() != checkpoint;
            if (fresh || !waits || !answer["changes"].empty()
                || std::chrono::steady_clock::now() >= deadline) {
                const std::string line = answer.dump() + "\n";
                sink.write(line.data(), line.size());
                sink.done();
                return true;
            }
            state->changes.waitFor(seen, kHeartbeat);
            // a heartbeat; it fails once the client has gone, which ends this request
            return sink.write("\n", 1);
        });
}

} // namespace

void putSyncRow(Storage &storage,
                const std::string &user,
                const std::string &table,
                const std::string &id,
                const Json &data)
{
    const std::int64_t opId = nextOpId(storage, user);
    storage.execute("INSERT OR REPLACE INTO sync_rows (user_id, tbl, row_id, data, deleted, op_id) "
                    "VALUES (?, ?, ?, ?, 0, ?)",
                    {user, table, id, data.dump(), opId});
}

void registerSyncRoutes(BackendContext &context)
{
    createSchema(context.storage());
    // a deleted account's synced rows go with it
    context.addAccountDataRemover([](Storage &storage, const std::string &uid) {
        storage.execute("DELETE FROM sync_rows WHERE user_id = ?1", {uid});
        storage.execute("DELETE FROM sync_counters WHERE user_id = ?1", {uid});
    });
    // the client sends batches of at most 4 MB; one entry alone may be larger
    context.limitBody("/api/sync/upload", kUploadBodyLimit);
    auto state = std::shared_ptr<SyncState>(new SyncState{context.storage(), {}});
    BackendContext *ctx = &context;
    context.server().Post(
        "/api/sync/upload",
        [ctx, state](const httplib::Request &request, httplib::Response &response) {
            handleUpload(*ctx, *state, request, response);
        });
    context.server().Get(
        "/api/sync/stream",
        [ctx, state](const httplib::Request &request, httplib::Response &response) {
            handleStream(*ctx, state, request, response);
        });
}

} // namespace dazz::backend
