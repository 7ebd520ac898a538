/*
 * Checks how a kit's table row is written and read, without a database. One side compares the
 * exact text of the full-row INSERT and UPDATE statements, whose column order the bound values
 * must follow. The other feeds JSON objects shaped like rows to kitJsonFromRow and looks at the
 * kit JSON that comes out, including flags, empty columns and broken text. The last test covers
 * FirestoreError's equality and text form.
 */
#include "repos/projects_repository_rows.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "repos/firestore_error.h"
#include "utils/error.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

TEST(ProjectRowsTest, FullRowStatementsNameTheThirtyColumnsInOrder)
{
    // The id comes first here and last in the UPDATE below, with the same 30 columns between in
    // both. Values bound for one statement would therefore land one column off in the other.
    EXPECT_EQ(project_rows::insertSql(),
              u"INSERT OR REPLACE INTO projects (id, imageUrl, projectName, isWishList, "
              u"dimensions, obtainedFrom, obtainedFromUrl, artistName, cost, shippingCost, "
              u"taxCost, numberOfColors, numberOfDrills, drillType, fullOrPartialDrillType, "
              u"status, dateOrdered, dateReceived, dateStarted, dateFinished, dateAbandoned, "
              u"priceSold, notes, rating, workLogRecords, bagsRequired, progressImages, "
              u"colourIssues, leftovers, tags, currency) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    EXPECT_EQ(project_rows::updateSql(),
              u"UPDATE projects SET imageUrl = ?, projectName = ?, isWishList = ?, "
              u"dimensions = ?, obtainedFrom = ?, obtainedFromUrl = ?, artistName = ?, "
              u"cost = ?, shippingCost = ?, taxCost = ?, numberOfColors = ?, "
              u"numberOfDrills = ?, drillType = ?, fullOrPartialDrillType = ?, status = ?, "
              u"dateOrdered = ?, dateReceived = ?, dateStarted = ?, dateFinished = ?, "
              u"dateAbandoned = ?, priceSold = ?, notes = ?, rating = ?, workLogRecords = ?, "
              u"bagsRequired = ?, progressImages = ?, colourIssues = ?, leftovers = ?, "
              u"tags = ?, currency = ? WHERE id = ?"_s);
    EXPECT_EQ(project_rows::writeColumns().size(), 30);
    // The table row may hold an imageKey, as the next test's row does, but a full-row write must
    // leave that column out.
    EXPECT_FALSE(project_rows::writeColumns().contains(u"imageKey"_s));
}

TEST(ProjectRowsTest, RowBecomesTheKitJsonForm)
{
    // Mixes values that pass through unchanged with JSON columns in each state that is not an
    // error: an object, an empty array, NULL, an empty text and a number where text belongs.
    const Json row = {{"id", "kit-1"},
                      {"imageKey", "ignored by the reader"},
                      {"projectName", "Sunset"},
                      {"isWishList", 0},
                      {"cost", 12.5},
                      {"dateStarted", "2024-05-01T10:20:30.123456Z"},
                      {"dimensions", R"({"width":30,"height":40,"measureUnit":"cm"})"},
                      {"workLogRecords", "[]"},
                      {"tags", nullptr},
                      {"colourIssues", ""},
                      {"leftovers", 7}};
    const Json kit = project_rows::kitJsonFromRow(row);
    // The key is renamed, not copied, so the kit form has no id beside documentID.
    EXPECT_EQ(kit["documentID"], "kit-1");
    EXPECT_FALSE(kit.contains("id"));
    EXPECT_EQ(kit["isWishList"], false);
    EXPECT_EQ(kit["cost"], 12.5);
    EXPECT_EQ(kit["dateStarted"], "2024-05-01T10:20:30.123456Z");
    EXPECT_EQ(kit["dimensions"], (Json{{"width", 30}, {"height", 40}, {"measureUnit", "cm"}}));
    EXPECT_EQ(kit["workLogRecords"], Json::array());
    // NULL, an empty text and a value that is not text all read as null, so the kit simply lacks
    // that field. Only text that is there but cannot be parsed is an error.
    EXPECT_TRUE(kit["tags"].is_null());
    EXPECT_TRUE(kit["colourIssues"].is_null());
    EXPECT_TRUE(kit["leftovers"].is_null());
}

TEST(ProjectRowsTest, OnlyOneOrTrueMarksAWishlistItem)
{
    // 1.0 counts because it equals 1, but 2 and the text "1" do not: the flag is compared with one
    // value, not tested for being non-zero or converted from text.
    const struct
    {
        Json stored;
        bool wishlist;
    } cases[] = {
        {1, true},
        {true, true},
        {1.0, true},
        {0, false},
        {nullptr, false},
        {2, false},
        {"1", false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.dump());
        const Json kit = project_rows::kitJsonFromRow(Json{{"id", "a"}, {"isWishList", c.stored}});
        EXPECT_EQ(kit["isWishList"], c.wishlist);
    }
}

TEST(ProjectRowsTest, JsonColumnWithBrokenTextFailsTheRow)
{
    // The closing bracket is missing. Reading this as null would make the tags look unset, and a
    // later full-row write could then replace the stored text.
    EXPECT_THROW(project_rows::kitJsonFromRow(Json{{"id", "a"}, {"tags", "[\"t1\""}}), Error);
}

TEST(FirestoreErrorTest, EqualityAndTextForm)
{
    EXPECT_EQ(FirestoreError::unexpected(u"Error: disk full"_s).toString(),
              u"FirestoreError.unexpected(exception: Error: disk full)"_s);
    EXPECT_EQ(FirestoreError::insufficientPermissions().toString(),
              u"FirestoreError.insufficientPermissions()"_s);
    // Two errors are equal when both the kind and the message agree; insufficientPermissions
    // carries no message, so its kind alone decides.
    EXPECT_EQ(FirestoreError::unexpected(u"a"_s), FirestoreError::unexpected(u"a"_s));
    EXPECT_NE(FirestoreError::unexpected(u"a"_s), FirestoreError::unexpected(u"b"_s));
    EXPECT_EQ(FirestoreError::insufficientPermissions(), FirestoreError::insufficientPermissions());
    EXPECT_NE(FirestoreError::unexpected(u"a"_s), FirestoreError::insufficientPermissions());
}

} // namespace
