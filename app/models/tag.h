#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace dazz {

// The ten tag colours, in the order every colour list shows them.
enum class TagColor
{
    Gray,
    Yellow,
    Orange,
    Red,
    Pink,
    Purple,
    Blue,
    MarineBlue,
    LimeGreen,
    Green,
};

inline constexpr std::size_t kTagColorCount = 10;

const std::array<TagColor, kTagColorCount> &allTagColors();
// The name the `tags` table keeps in its `color` column ("MARINE_BLUE").
QString storedName(TagColor color);
// The colour of exactly that stored name (case counts); anything else is gray.
TagColor tagColorFromStoredName(QStringView name);
// Text form for logs ("TagColor.marineBlue").
QString enumText(TagColor color);

// One of the person's tags. `label` is always normalised (normalizedTagLabel) when the app
// made the tag; tags that came by sync may hold any label and need not be unique.
struct Tag
{
    QString id;
    QString label;
    TagColor color = TagColor::Gray;
    std::optional<QString> description; // never empty
    double position = 0;                // sort key; ties are broken by id

    bool operator==(const Tag &) const = default;
    // Text form for logs.
    QString toString() const;
};

std::size_t qHash(const Tag &tag, std::size_t seed = 0);

inline constexpr qsizetype kTagLabelMaxCodePoints = 40;
inline constexpr qsizetype kTagNoteMaxUnits = 500;

// The one whitespace test of the label rules: the regular-expression class \s, that is tab,
// line breaks, vertical tab, form feed, space, no-break spaces and the Unicode space separators.
bool isTagWhitespace(char16_t unit);
// Unicode code points of the text; a surrogate pair counts once.
qsizetype codePointCount(QStringView text);
// The text trimmed and with every whitespace run as one space.
QString collapsedTagText(QStringView text);
// The text without leading and trailing whitespace.
QString trimmedTagText(QStringView text);
// collapsedTagText; none when that is empty or longer than 40 code
// points (a label is never cut).
std::optional<QString> normalizedTagLabel(QStringView text);
// Whether two labels name the same tag: equal after Unicode lower-casing, nothing else folded.
bool isSameTagLabel(QStringView a, QStringView b);

// A typed note as it is stored: `note` is the trimmed text, none when that is empty (a missing
// note counts as empty); `valid` is false when the trimmed text has more than 500 UTF-16 units.
struct NoteCheck
{
    bool valid = false;
    std::optional<QString> note;
};

NoteCheck checkedTagNote(const std::optional<QString> &note);

// What a text field holds: the text, the selection in UTF-16 units and the composing region.
struct TextFieldValue
{
    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionEnd = 0;
    std::optional<std::pair<qsizetype, qsizetype>> composing;

    bool operator==(const TextFieldValue &) const = default;
};

// A length limit applied to every edit of a text field. An edit within the limit passes
// untouched; a longer one is cut and the caret put at its end.
class TextInputLimit
{
public:
    enum class Unit
    {
        CodePoints,
        Utf16Units,
    };

    constexpr TextInputLimit(qsizetype limit, Unit unit)
        : m_limit(limit)
        , m_unit(unit)
    {}

    TextFieldValue apply(const TextFieldValue &edited) const;
    // The text as the field would keep it.
    QString limited(const QString &text) const;

    qsizetype limit() const { return m_limit; }

private:
    qsizetype m_limit;
    Unit m_unit;
};

// Shared by every field where a label (40 code points) or a note (500 UTF-16 units, never
// splitting a surrogate pair) is typed.
const TextInputLimit &tagLabelInputLimit();
const TextInputLimit &tagNoteInputLimit();

// The kit's tags in the person's order: ids of no tag are skipped, each tag comes once.
QList<Tag> kitTagsInOrder(const QList<Tag> &personTags, const QStringList &kitTagIds);

} // namespace dazz
