#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace dazz {

// Where a read was started: the bar's link box, the offer under the editor's link field, or
// the editor's paste shortcut.
enum class KitAutofillSource
{
    LinkField,
    KitLinkField,
    Shortcut,
};

enum class KitAutofillResultKind
{
    Kit,
    ShopPage,
    NotAKit,
    Unread,
};

enum class KitAutofillShape
{
    Round,
    Square,
};

enum class KitAutofillCoverage
{
    Full,
    Partial,
};

enum class KitAutofillFailure
{
    NotALink,
    Offline,
    Limit,
    Server,
};

enum class KitAutofillOutcomeResult
{
    Saved,
    Undone,
    Closed,
};

// The form fields an autofill fills, in the order outcome reports list them.
enum class KitAutofillField
{
    Name,
    Artist,
    Shop,
    Link,
    Size,
    Shape,
    Coverage,
    Colors,
    Drills,
    Price,
    Cover,
};

inline constexpr KitAutofillField kKitAutofillFields[] = {
    KitAutofillField::Name,
    KitAutofillField::Artist,
    KitAutofillField::Shop,
    KitAutofillField::Link,
    KitAutofillField::Size,
    KitAutofillField::Shape,
    KitAutofillField::Coverage,
    KitAutofillField::Colors,
    KitAutofillField::Drills,
    KitAutofillField::Price,
    KitAutofillField::Cover,
};

// The texts that travel in requests, answers and analytics.
QString wireText(KitAutofillSource source);   // "link_field", "kit_link_field", "shortcut"
QString wireText(KitAutofillResultKind kind); // "kit", "shop_page", "not_a_kit", "unread"
QString wireText(KitAutofillOutcomeResult result);
QString wireText(KitAutofillField field);
QString failureReason(KitAutofillFailure failure); // "not_a_link", "offline", "limit", "server"
QString failureName(KitAutofillFailure failure);   // "notALink", …

struct KitAutofillSize
{
    double width = 0;
    double height = 0;

    friend bool operator==(const KitAutofillSize &, const KitAutofillSize &) = default;
};

// What a shop page told about the kit; every member may be absent.
struct KitAutofillFields
{
    std::optional<QString> name;
    std::optional<QString> artist;
    std::optional<QString> shop;
    std::optional<QString> link;
    std::optional<KitAutofillSize> cm; // both sizes or neither
    std::optional<KitAutofillSize> in;
    std::optional<KitAutofillShape> shape;
    std::optional<KitAutofillCoverage> coverage;
    std::optional<int> colors;
    std::optional<int> drills;
    std::optional<double> amount; // with currency, a three-letter upper-case code
    std::optional<QString> currency;
    std::optional<QString> coverUrl; // https

    friend bool operator==(const KitAutofillFields &, const KitAutofillFields &) = default;
};

struct KitAutofillVersion
{
    QString title;
    KitAutofillFields fields;

    friend bool operator==(const KitAutofillVersion &, const KitAutofillVersion &) = default;
};

struct KitAutofillResult
{
    KitAutofillResultKind kind = KitAutofillResultKind::Unread;
    std::optional<QString> shopName;
    KitAutofillFields fields;
    QList<KitAutofillVersion> versions;

    friend bool operator==(const KitAutofillResult &, const KitAutofillResult &) = default;
};

// One line of the outcome report: "skipped", "kept", "changed" or "cleared".
struct KitAutofillOutcomeField
{
    KitAutofillField field = KitAutofillField::Name;
    QString how;
    std::optional<QString> finalValue; // at most 200 characters

    QString toString() const; // `name changed "Sunset"`

    friend bool operator==(const KitAutofillOutcomeField &,
                           const KitAutofillOutcomeField &) = default;
};

} // namespace dazz
