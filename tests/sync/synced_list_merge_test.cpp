#include "sync/synced_list_merge.h"

#include <gtest/gtest.h>

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

// Work sessions as the column holds them, reduced to their id and one field.
QString sessions(std::initializer_list<std::pair<const char *, int>> records)
{
    QStringList items;
    for (const auto &[id, minutes] : records)
        items << u"{\"recordId\":\"%1\",\"timeStarted\":%2}"_s.arg(QLatin1String(id)).arg(minutes);
    return u"["_s + items.join(u","_s) + u"]"_s;
}

TEST(SyncedListMergeTest, KeepsBothSidesAdditionsAndRemovals)
{
    const struct
    {
        const char *name;
        SyncListMerge kind;
        std::optional<QString> base;
        QString mine;
        QString theirs;
        QString merged;
    } cases[] = {
        {"a session added on each side",
         SyncListMerge::ById,
         sessions({{"s0", 1}}),
         sessions({{"s0", 1}, {"b", 3}}),
         sessions({{"s0", 1}, {"a", 2}}),
         sessions({{"s0", 1}, {"b", 3}, {"a", 2}})},
        {"removed here, kept there: stays removed",
         SyncListMerge::ById,
         sessions({{"s0", 1}, {"s1", 2}}),
         sessions({{"s1", 2}}),
         sessions({{"s0", 1}, {"s1", 2}, {"a", 5}}),
         sessions({{"s1", 2}, {"a", 5}})},
        {"removed there while added here",
         SyncListMerge::ById,
         sessions({{"s0", 1}, {"s1", 2}}),
         sessions({{"s0", 1}, {"s1", 2}, {"b", 3}}),
         sessions({{"s1", 2}}),
         sessions({{"s1", 2}, {"b", 3}})},
        {"changed there only: the server's change",
         SyncListMerge::ById,
         sessions({{"s0", 1}}),
         sessions({{"s0", 1}, {"b", 3}}),
         sessions({{"s0", 9}}),
         sessions({{"s0", 9}, {"b", 3}})},
        {"changed on both: the local change",
         SyncListMerge::ById,
         sessions({{"s0", 1}}),
         sessions({{"s0", 4}}),
         sessions({{"s0", 9}}),
         sessions({{"s0", 4}})},
        {"no base known: nothing is taken for removed",
         SyncListMerge::ById,
         std::nullopt,
         sessions({{"b", 3}}),
         sessions({{"s0", 1}}),
         sessions({{"b", 3}, {"s0", 1}})},
        {"tags added on each side, one removed",
         SyncListMerge::AsSet,
         u"[\"t0\",\"t1\"]"_s,
         u"[\"t0\",\"b\"]"_s,
         u"[\"t0\",\"t1\",\"a\"]"_s,
         u"[\"t0\",\"b\",\"a\"]"_s},
        {"the same tag added on both sides is there once",
         SyncListMerge::AsSet,
         u"[]"_s,
         u"[\"x\"]"_s,
         u"[\"x\"]"_s,
         u"[\"x\"]"_s},
        {"an empty or null column is an empty list",
         SyncListMerge::AsSet,
         u""_s,
         u"[\"b\"]"_s,
         u"null"_s,
         u"[\"b\"]"_s},
        {"a column replaced whole",
         SyncListMerge::Replace,
         u"[\"t0\"]"_s,
         u"[\"b\"]"_s,
         u"[\"a\"]"_s,
         u"[\"b\"]"_s},
        {"a server value that is no list leaves the local one",
         SyncListMerge::AsSet,
         u"[]"_s,
         u"[\"b\"]"_s,
         u"{\"a\":1}"_s,
         u"[\"b\"]"_s},
        {"broken local text is left as it is",
         SyncListMerge::AsSet,
         u"[]"_s,
         u"[\"b\""_s,
         u"[\"a\"]"_s,
         u"[\"b\""_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergeSyncedList(c.kind, c.base, c.mine, c.theirs), c.merged);
    }
}

} // namespace
