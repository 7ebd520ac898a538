/*
 * Names tag colours for storage and logs, cleans and bounds labels and notes, limits what a text
 * field holds, and picks a kit's tags in the person's order. One table feeds the colour functions,
 * so lookup by enum value and search by stored name agree. Label and note rules share one
 * whitespace test. Typing and storing treat excess length differently: an input limit shortens the
 * text, while the label and note checks refuse it.
 */
#include "models/tag.h"

#include <QHash>
#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

struct ColorNames
{
    TagColor color;
    QStringView stored;
    QStringView value;
};

// The rows must stand in the order of TagColor, because namesOf indexes them by enum value;
// allTagColors takes its order from here too. A new colour needs its row at the matching place.
constexpr std::array<ColorNames, kTagColorCount> kColorNames{{
    {TagColor::Gray, u"GRAY", u"gray"},
    {TagColor::Yellow, u"YELLOW", u"yellow"},
    {TagColor::Orange, u"ORANGE", u"orange"},
    {TagColor::Red, u"RED", u"red"},
    {TagColor::Pink, u"PINK", u"pink"},
    {TagColor::Purple, u"PURPLE", u"purple"},
    {TagColor::Blue, u"BLUE", u"blue"},
    {TagColor::MarineBlue, u"MARINE_BLUE", u"marineBlue"},
    {TagColor::LimeGreen, u"LIME_GREEN", u"limeGreen"},
    {TagColor::Green, u"GREEN", u"green"},
}};

const ColorNames &namesOf(TagColor color)
{
    return kColorNames.at(static_cast<std::size_t>(color));
}

QString positionText(double position)
{
    QString text = QString::number(position, 'g', QLocale::FloatingPointShortest);
    // A whole number gets a decimal part, so 3 reads "3.0"; exponent forms, "nan" and "inf" stay
    // as they are.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += u".0"_s;
    return text;
}

// The first `count` code points of the text, in UTF-16 units.
qsizetype unitsOfCodePoints(QStringView text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype seen = 0; seen < count && units < text.size(); ++seen) {
        // A surrogate without its partner counts as one code point of one unit, so the loop moves
        // on even in malformed text.
        const bool pair = QChar::isHighSurrogate(text[units].unicode()) && units + 1 < text.size()
                          && QChar::isLowSurrogate(text[units + 1].unicode());
        units += pair ? 2 : 1;
    }
    return units;
}

} // namespace

const std::array<TagColor, kTagColorCount> &allTagColors()
{
    static const std::array<TagColor, kTagColorCount> colors = [] {
        std::array<TagColor, kTagColorCount> out{};
        for (std::size_t i = 0; i < kTagColorCount; ++i)
            out[i] = kColorNames[i].color;
        return out;
    }();
    return colors;
}

QString storedName(TagColor color)
{
    return namesOf(color).stored.toString();
}

TagColor tagColorFromStoredName(QStringView name)
{
    for (const ColorNames &names : kColorNames) {
        if (names.stored == name)
            return names.color;
    }
    return TagColor::Gray;
}

QString enumText(TagColor color)
{
    return u"TagColor."_s + namesOf(color).value.toString();
}

QString Tag::toString() const
{
    return u"Tag(id: "_s + id + u", label: "_s + label + u", color: "_s + enumText(color)
           + u", description: "_s + description.value_or(u"null"_s) + u", position: "_s
           + positionText(position) + u")"_s;
}

std::size_t qHash(const Tag &tag, std::size_t seed)
{
    // Hashing has_value() beside the text keeps a missing description apart from an empty one, as
    // operator== does.
    return qHashMulti(seed,
                      u"Tag"_s,
                      tag.id,
                      tag.label,
                      static_cast<int>(tag.color),
                      tag.description.value_or(QString()),
                      tag.description.has_value(),
                      tag.position);
}

bool isTagWhitespace(char16_t unit)
{
    switch (unit) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return unit >= 0x2000 && unit <= 0x200A;
    }
}

qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype units = 0; units < text.size(); ++count)
        units += unitsOfCodePoints(text.mid(units), 1);
    return count;
}

QString collapsedTagText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isTagWhitespace(c.unicode())) {
            // Whitespace is noted here and written when a further character follows, so leading
            // and trailing runs leave nothing: "  a \t b " gives "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += u' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

QString trimmedTagText(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTagWhitespace(text[start].unicode()))
        ++start;
    while (end > start && isTagWhitespace(text[end - 1].unicode()))
        --end;
    return text.sliced(start, end - start).toString();
}

std::optional<QString> normalizedTagLabel(QStringView text)
{
    QString out = collapsedTagText(text);
    if (out.isEmpty() || codePointCount(out) > kTagLabelMaxCodePoints)
        return std::nullopt;
    return out;
}

bool isSameTagLabel(QStringView a, QStringView b)
{
    return a.toString().toLower() == b.toString().toLower();
}

NoteCheck checkedTagNote(const std::optional<QString> &note)
{
    const QString trimmed = trimmedTagText(note.value_or(QString()));
    // The length is taken after trimming, so 498 units followed by 10 spaces pass.
    if (trimmed.size() > kTagNoteMaxUnits)
        return {false, std::nullopt};
    return {true, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed)};
}

QString TextInputLimit::limited(const QString &text) const
{
    if (m_unit == Unit::CodePoints)
        return text.left(unitsOfCodePoints(text, m_limit));
    if (text.size() <= m_limit)
        return text;
    // The text is longer than the limit here, so the index exists once the limit is above zero. If
    // the last unit kept would be a high surrogate, it goes too: with a limit of 500 and one at
    // index 499, 499 units remain.
    const bool splitsPair = m_limit > 0 && QChar::isHighSurrogate(text[m_limit - 1].unicode());
    return text.left(splitsPair ? m_limit - 1 : m_limit);
}

TextFieldValue TextInputLimit::apply(const TextFieldValue &edited) const
{
    QString cut = limited(edited.text);
    if (cut == edited.text)
        return edited;
    // Read before `cut` is moved from. The composing region is dropped below, since its offsets
    // may lie beyond the shortened text.
    const qsizetype end = cut.size();
    return {std::move(cut), end, end, std::nullopt};
}

const TextInputLimit &tagLabelInputLimit()
{
    static const TextInputLimit limit(kTagLabelMaxCodePoints, TextInputLimit::Unit::CodePoints);
    return limit;
}

const TextInputLimit &tagNoteInputLimit()
{
    static const TextInputLimit limit(kTagNoteMaxUnits, TextInputLimit::Unit::Utf16Units);
    return limit;
}

QList<Tag> kitTagsInOrder(const QList<Tag> &personTags, const QStringList &kitTagIds)
{
    const QSet<QString> wanted(kitTagIds.begin(), kitTagIds.end());
    QSet<QString> listed;
    QList<Tag> out;
    for (const Tag &tag : personTags) {
        // Walking the person's list gives the order, and the set absorbs ids repeated in the kit.
        // `listed` drops a second tag with the same id, so the first one wins.
        if (wanted.contains(tag.id) && !listed.contains(tag.id)) {
            listed.insert(tag.id);
            out.append(tag);
        }
    }
    return out;
}

} // namespace dazz
