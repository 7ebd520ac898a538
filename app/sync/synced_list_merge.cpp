/*
 * Merges a local change of a JSON list with the server's newer list by comparing both with their
 * common base. Each element gets a text key, and the lookup by key tells an addition (not in the
 * base) from a removal (in the base but gone from one side). Local elements are settled first,
 * then the server's additions are appended.
 */
#include "sync/synced_list_merge.h"

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "utils/bounded_json.h"

namespace dazz {
namespace synced_list_merge_detail {
namespace {

using Json = nlohmann::ordered_json;

std::optional<Json> listOf(const QString &text)
{
    // Empty text and JSON null both count as an empty list. Text that does not parse, or is no
    // array, gives none, and the merge then returns the local text.
    if (text.isEmpty())
        return Json::array();
    Json parsed = parseBoundedJsonOrDiscarded(text.toUtf8(), kRowJsonBytes, "a synced list");
    if (parsed.is_null())
        return Json::array();
    if (!parsed.is_array())
        return std::nullopt;
    return parsed;
}

// What names an element across devices: its record id, else the whole element.
std::string keyOf(SyncListMerge kind, const Json &element)
{
    // The prefixes keep the two sorts of key apart, so a record id cannot collide with a dumped
    // value.
    if (kind == SyncListMerge::ById && element.is_object()) {
        const auto id = element.find("recordId");
        if (id != element.end() && id->is_string())
            return "id:" + id->get<std::string>();
    }
    return "value:" + element.dump();
}

std::map<std::string, const Json *> byKey(SyncListMerge kind, const Json &list)
{
    std::map<std::string, const Json *> keyed;
    // emplace keeps the first of several equal keys, as the merge loop does. The pointers lead
    // into `list`, which must outlive the map.
    for (const Json &element : list)
        keyed.emplace(keyOf(kind, element), &element);
    return keyed;
}

} // namespace
} // namespace synced_list_merge_detail

QString mergeSyncedList(SyncListMerge kind,
                        const std::optional<QString> &base,
                        const QString &mine,
                        const QString &theirs)
{
    using namespace synced_list_merge_detail;
    if (kind == SyncListMerge::Replace)
        return mine;
    const std::optional<Json> mineList = listOf(mine);
    const std::optional<Json> theirList = listOf(theirs);
    const std::optional<Json> baseList = base ? listOf(*base) : Json::array();
    if (!mineList || !theirList || !baseList)
        return mine;
    const auto baseKeyed = byKey(kind, *baseList);
    const auto mineKeyed = byKey(kind, *mineList);
    const auto theirKeyed = byKey(kind, *theirList);

    Json merged = Json::array();
    std::map<std::string, bool> taken;
    // As a set, base [a,b], mine [a,b,c] and theirs [a,d] give [a,c,d]: b was removed on the
    // server, c and d were added.
    for (const Json &element : *mineList) {
        const std::string key = keyOf(kind, element);
        if (taken[key])
            continue;
        taken[key] = true;
        const auto inBase = baseKeyed.find(key);
        const auto inTheirs = theirKeyed.find(key);
        if (inBase != baseKeyed.end() && inTheirs == theirKeyed.end())
            continue; // removed on the server
        // Only elements with a record id can get in here, since any other key already contains the
        // whole value. A local edit fails the comparison with the base and is kept below.
        if (inBase != baseKeyed.end() && *inBase->second == element
            && *inTheirs->second != element) {
            merged.push_back(*inTheirs->second); // changed on the server only
            continue;
        }
        merged.push_back(element);
    }
    for (const Json &element : *theirList) {
        const std::string key = keyOf(kind, element);
        // kept above, or removed here
        if (mineKeyed.contains(key) || baseKeyed.contains(key) || taken[key])
            continue;
        taken[key] = true;
        merged.push_back(element);
    }
    return QString::fromStdString(merged.dump());
}

} // namespace dazz
