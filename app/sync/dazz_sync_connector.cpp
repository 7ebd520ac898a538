/*
 * Hands the sync client its credentials and drains the local write queue to the backend for one
 * pinned user. An upload pass takes a batch, sets unreadable entries aside, sends the rest,
 * collects the refusals from the answer, completes the batch in the database and then reports what
 * was refused. Failures that a retry may cure are thrown before the batch is completed. Because
 * the connector can be released while a call is suspended, its members are used again only after a
 * liveness check.
 */
#include "sync/dazz_sync_connector.h"

#include "sync/auth_token_source.h"
#include "sync/client_identity.h"
#include "sync/http_reply.h"
#include "sync/sync_database.h"
#include "sync/sync_errors.h"
#include "utils/bounded_json.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace dazz {
namespace {

// The entry limit each batch starts from; uploadData() lowers it while it narrows down a refusal.
constexpr int kBatchSize = 50;
// One request's changes; the backend takes a little more, so one entry of nearly this size fits.
constexpr std::size_t kMaxRequestBytes = std::size_t{4} * 1024 * 1024;

// A 4xx other than these refuses the entries for good: retrying sends the same refusal.
bool isRefusalForGood(int status)
{
    // 404 or 422 gives true. 401, 403, 408 and 429 depend on the sign-in, timing or load rather
    // than on the entries, so they give false, as does 500.
    return status >= 400 && status < 500 && status != 401 && status != 403 && status != 408
           && status != 429;
}

// The message of an {"error": {"message": ...}} answer, or the start of the text.
QString serverMessage(const QString &text)
{
    // Text that is not JSON, or has another shape, falls through to the raw text. Both results are
    // cut to 500 characters, which bounds what is stored and logged as the reason.
    const auto json = parseBoundedJsonOrDiscarded(text.toUtf8(), kSmallJsonBytes, "the answer");
    if (json.is_object() && json.contains("error") && json["error"].is_object()) {
        const auto &error = json["error"];
        if (const auto message = error.find("message");
            message != error.end() && message->is_string())
            return QString::fromStdString(message->get<std::string>()).left(500);
    }
    return text.left(500);
}

ordered_json entryJson(const CrudEntry &entry)
{
    ordered_json item{{"op", entry.op.toStdString()},
                      {"table", entry.table.toStdString()},
                      {"id", entry.id.toStdString()}};
    // An entry without data gets no "data" key at all, rather than a null one.
    if (entry.data)
        item["data"] = *entry.data;
    return item;
}

} // namespace

DazzSyncConnector::DazzSyncConnector(QString userId,
                                     SyncConnectorSettings settings,
                                     AuthTokenSource &auth,
                                     HttpClient &http,
                                     ClientIdentity &identity,
                                     UploadErrorReporter reportError)
    : m_userId(std::move(userId))
    , m_settings(std::move(settings))
    , m_auth(auth)
    , m_http(http)
    , m_identity(identity)
    , m_reportError(std::move(reportError))
{}

void DazzSyncConnector::requirePinnedUser() const
{
    // With nobody signed in the id is none, which also differs from the pinned one and throws.
    if (m_auth.signedInUserId() != m_userId)
        throw StateError(u"Auth user changed under the sync connector"_s);
}

void DazzSyncConnector::requireAlive(const OwnerGuard &alive)
{
    // Call this after a co_await and before touching a member again: the guard is a local of the
    // coroutine and stays readable when the connector is gone.
    if (!alive)
        throw StateError(u"the sync connector was released"_s);
}

QCoro::Task<SyncCredentials> DazzSyncConnector::fetchCredentials()
{
    const OwnerGuard alive(m_life);
    requirePinnedUser();
    const IdTokenResult token = co_await m_auth.idToken(false);
    requireAlive(alive);
    if (token.token.isEmpty())
        throw StateError(u"No Firebase ID token available"_s);
    SyncCredentials credentials;
    credentials.endpoint = m_settings.syncUrl;
    credentials.token = token.token;
    credentials.expiresAt = token.expirationTime;
    co_return credentials;
}

HttpRequest DazzSyncConnector::uploadRequest(const QString &token,
                                             const HttpHeaders &clientHeaders,
                                             const QByteArray &body) const
{
    HttpRequest request = HttpRequest::post(QUrl(m_settings.backendUrl + u"/api/sync/upload"_s));
    request.headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json"));
    request.headers.append(
        std::pair<QByteArray, QByteArray>("authorization", "Bearer " + token.toUtf8()));
    request.headers.append(clientHeaders);
    request.body = body;
    request.timeout = m_settings.uploadDeadline;
    return request;
}

// Loops until the queue yields no batch. An exception leaves the current batch uncompleted, while
// batches completed in earlier passes stay completed.
QCoro::Task<> DazzSyncConnector::uploadData(SyncDatabase &database)
{
    // the database outlives this call; the auth and HTTP clients may not outlive the connector
    const OwnerGuard alive(m_life);
    requirePinnedUser();
    int limit = kBatchSize;
    for (;;) {
        const auto batch = co_await database.nextCrudBatch(limit, kMaxRequestBytes);
        if (!batch)
            co_return;
        requireAlive(alive);
        // Both lists belong to one pass. When a refused batch is halved they are dropped and
        // rebuilt, unreadable entries included, since nothing has been completed yet.
        std::vector<std::pair<std::int64_t, QString>> refused;
        std::vector<const CrudEntry *> sent;
        ordered_json entries = ordered_json::array();
        for (const auto &entry : batch->entries) {
            if (entry.unreadable) {
                refused.emplace_back(entry.sequence, *entry.unreadable);
                continue;
            }
            // Positions in this list match those in the request, not those in the batch: with A,
            // an unreadable B, and C, index 1 in the answer means C. The pointers refer into the
            // batch, which lives until the end of the pass.
            sent.push_back(&entry);
            entries.push_back(entryJson(entry));
        }
        // A batch of nothing but unreadable entries needs no request and goes straight to
        // completion.
        if (!sent.empty()) {
            const ordered_json payload{{"batch", std::move(entries)}};
            // Asked for on each pass, so a long run of uploads does not keep using a token that
            // has expired meanwhile.
            const IdTokenResult token = co_await m_auth.idToken(false);
            requireAlive(alive);
            if (token.token.isEmpty())
                throw StateError(u"No Firebase ID token available"_s);
            const HttpHeaders identity = co_await m_identity.clientHeaders();
            requireAlive(alive);
            HttpRequest request =
                uploadRequest(token.token, identity, QByteArray::fromStdString(payload.dump()));
            // No liveness check follows the send: up to completeBatch() only locals, static
            // functions and the database are used, so an answer that has arrived is still recorded
            // if the connector went meanwhile.
            const HttpResponse response = co_await m_http.send(std::move(request));
            const QString text = decodeText(response.header("content-type"), response.body);
            if (!response.isSuccess()) {
                if (!isRefusalForGood(response.status))
                    throw HttpClientError(
                        u"sync/upload responded %1: %2"_s.arg(response.status).arg(text.left(2000)),
                        response.status);
                // the batch as a whole was refused: halve it until the refused entry is alone
                if (batch->entries.size() > 1) {
                    // Half of the entries actually received, not of the limit: if the byte cap let
                    // only 8 through under a limit of 50, the next try takes 4, whereas 25 could
                    // bring the same 8 again. A full batch narrows as 50, 25, 12, 6, 3, 1.
                    limit = std::max(1, static_cast<int>(batch->entries.size() / 2));
                    continue;
                }
                // The batch holds one entry here and it was sent, so the front of the list is the
                // refused one.
                refused.emplace_back(sent.front()->sequence,
                                     u"the backend refused it: %1 %2"_s.arg(response.status)
                                         .arg(serverMessage(text)));
            } else {
                refusedEntries(text, sent, refused);
            }
        }
        // Recording comes before reporting, so a failure to complete the batch does not report
        // entries that will be tried again.
        co_await database.completeBatch(*batch, refused);
        requireAlive(alive);
        reportRefused(*batch, refused);
        // Once the refused entry is out of the way, the following entries go in full batches
        // again.
        limit = kBatchSize;
    }
}

void DazzSyncConnector::refusedEntries(const QString &answerText,
                                       const std::vector<const CrudEntry *> &sent,
                                       std::vector<std::pair<std::int64_t, QString>> &refused)
{
    std::string why;
    const auto answer =
        parseBoundedJsonOrDiscarded(answerText.toUtf8(), kRowJsonBytes, "the answer", &why);
    // Throwing here keeps the batch from being completed on an answer that cannot be understood.
    if (!answer.is_object())
        throw InvalidResponseError(u"sync/upload answered something other than an object"_s);
    const auto errors = answer.find("errors");
    // A success answer without an "errors" array means that every sent entry was accepted.
    if (errors == answer.end() || !errors->is_array())
        return;
    for (const auto &error : *errors) {
        if (!error.is_object())
            continue;
        const CrudEntry *entry = nullptr;
        // The index is preferred. A negative, fractional or out-of-range one falls back to the id:
        // with 3 entries sent, index 3 is ignored and "id" is looked up instead.
        if (const auto index = error.find("index"); index != error.end()
                                                    && index->is_number_unsigned()
                                                    && index->get<std::size_t>() < sent.size()) {
            entry = sent[index->get<std::size_t>()];
        } else if (const auto id = error.find("id"); id != error.end() && id->is_string()) {
            const QString name = QString::fromStdString(id->get<std::string>());
            const auto it = std::find_if(
                sent.begin(), sent.end(), [&](const CrudEntry *e) { return e->id == name; });
            entry = it != sent.end() ? *it : nullptr;
        }
        // An error that matches no sent entry adds no refusal.
        if (!entry)
            continue;
        const auto message = error.find("message");
        const QString reason = message != error.end() && message->is_string()
                                   ? QString::fromStdString(message->get<std::string>()).left(500)
                                   : u"refused"_s;
        refused.emplace_back(entry->sequence, reason);
    }
}

void DazzSyncConnector::reportRefused(const CrudBatch &batch,
                                      const std::vector<std::pair<std::int64_t, QString>> &refused)
{
    if (refused.empty())
        return;
    // by table and id: the columns are the user's data
    QStringList names;
    for (const auto &[sequence, reason] : refused) {
        // a named copy: clang before 16 cannot capture a structured binding, and the co_await
        // check reads this file with clang 14
        const auto wanted = sequence;
        // Refusals carry just the sequence number, so the table and id for the message are looked
        // up in the batch.
        const auto it = std::find_if(batch.entries.begin(),
                                     batch.entries.end(),
                                     [&](const CrudEntry &e) { return e.sequence == wanted; });
        // The four values are filled in by a single arg() call, so a "%1" inside a server's reason
        // is not taken for a placeholder.
        if (it != batch.entries.end())
            names << u"%1 %2/%3: %4"_s.arg(it->op, it->table, it->id, reason);
    }
    const QString list = names.join(u"; "_s);
    logger().error(u"sync/upload refused, kept as refused writes: "_s + list);
    // The reporter is optional. It gets one call per batch with all refusals joined, and an empty
    // stack trace since no exception was thrown.
    if (m_reportError)
        m_reportError(u"sync/upload refused: "_s + list,
                      QString(),
                      u"PowerSync upload entries rejected by the server"_s);
}

} // namespace dazz
