/*
 * Defines the synced tables as one constant schema and finds tables and columns in it by name. The
 * lookups walk the vectors in order and return pointers into them, so a result is valid only while
 * the schema or table it came from lives and its vector is unchanged. For the built-in schema, a
 * static object, that is the whole run.
 */
#include "sync/sync_schema.h"

using namespace Qt::StringLiterals;

namespace dazz {

// The name must match exactly, case included: in drillsStock "Square" is found and "square" gives
// null. The key `id` is not listed among the columns of the built-in tables, so asking for it
// there gives null too.
const SyncColumn *SyncTable::column(const QString &columnName) const
{
    for (const auto &c : columns) {
        if (c.name == columnName)
            return &c;
    }
    return nullptr;
}

const SyncTable *SyncSchema::table(const QString &tableName) const
{
    for (const auto &t : tables) {
        if (t.name == tableName)
            return &t;
    }
    return nullptr;
}

const SyncSchema &dazzSyncSchema()
{
    using T = SyncColumnType;
    // Built on the first call and shared by later ones. A column without a third value keeps the
    // default SyncListMerge::Replace, so the later upload wins whole. Two columns of projects
    // differ: workLogRecords merges its objects by record id, and tags merges as a set of values.
    // That tags column is a list inside a project, separate from the tags table below.
    static const SyncSchema schema{{
        SyncTable{u"projects"_s,
                  {
                      {u"imageUrl"_s, T::Text},
                      {u"imageKey"_s, T::Text},
                      {u"projectName"_s, T::Text},
                      {u"isWishList"_s, T::Integer},
                      {u"dimensions"_s, T::Text},
                      {u"obtainedFrom"_s, T::Text},
                      {u"obtainedFromUrl"_s, T::Text},
                      {u"artistName"_s, T::Text},
                      {u"cost"_s, T::Real},
                      {u"shippingCost"_s, T::Real},
                      {u"taxCost"_s, T::Real},
                      {u"numberOfColors"_s, T::Real},
                      {u"numberOfDrills"_s, T::Real},
                      {u"drillType"_s, T::Text},
                      {u"fullOrPartialDrillType"_s, T::Text},
                      {u"status"_s, T::Text},
                      {u"dateOrdered"_s, T::Text},
                      {u"dateReceived"_s, T::Text},
                      {u"dateStarted"_s, T::Text},
                      {u"dateFinished"_s, T::Text},
                      {u"dateAbandoned"_s, T::Text},
                      {u"priceSold"_s, T::Real},
                      {u"notes"_s, T::Text},
                      {u"rating"_s, T::Real},
                      {u"workLogRecords"_s, T::Text, SyncListMerge::ById},
                      {u"bagsRequired"_s, T::Text},
                      {u"progressImages"_s, T::Text},
                      {u"colourIssues"_s, T::Text},
                      {u"leftovers"_s, T::Text},
                      {u"tags"_s, T::Text, SyncListMerge::AsSet},
                      {u"currency"_s, T::Text},
                  },
                  {SyncIndex{u"isWishList"_s, {u"isWishList"_s}}}},
        SyncTable{u"drillsStock"_s,
                  {
                      {u"colorId"_s, T::Text},
                      {u"Square"_s, T::Real},
                      {u"Round"_s, T::Real},
                      {u"Special"_s, T::Real},
                      {u"CrystalRound"_s, T::Real},
                      {u"CrystalSquare"_s, T::Real},
                      {u"CrystalSpecial"_s, T::Real},
                  },
                  {}},
        SyncTable{u"configuration"_s, {{u"docType"_s, T::Text}, {u"data"_s, T::Text}}, {}},
        SyncTable{u"tags"_s,
                  {
                      {u"label"_s, T::Text},
                      {u"color"_s, T::Text},
                      {u"description"_s, T::Text},
                      {u"position"_s, T::Real},
                  },
                  {}},
    }};
    return schema;
}

} // namespace dazz
