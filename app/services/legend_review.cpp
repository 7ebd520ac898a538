/*
 * Holds the user's review of the colour rows read from a kit's legend, from the first matching to
 * the lists of what to add and what to report. LegendReview::of() looks each row's code up in
 * LegendColorLists and sorts the row into ready, to check or already in the kit. A review is not
 * modified afterwards: an edit goes through replaced(), which returns a new review, or the same
 * one when nothing changed. Those versions share the colour lists and the kit's colour ids.
 */
#include "services/legend_review.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

bool isReadCatalogue(const QString &name)
{
    // Codes read from a legend are matched only against these catalogues, by exact name, and then
    // against the custom colours. Typed codes may come from any catalogue.
    return name == u"DMC"_s || name == u"Aurora Borealis"_s || name == u"Fairy Dust"_s;
}

bool hasNonBlank(const QString &text)
{
    return !text.trimmed().isEmpty();
}

// A row's code as the outcome and the screens give it.
QString codeOf(const ColorCodeItem &item)
{
    // Falls back to the colour id for items without a code, as the look-up tables do for catalogue
    // colours.
    return item.colorCode.value_or(item.colorId);
}

} // namespace

LegendColorLists::LegendColorLists(const QList<ColorsCatalogue> &catalogues,
                                   const QList<ColorCodeItem> &custom)
{
    for (const ColorsCatalogue &catalogue : catalogues) {
        const bool read = isReadCatalogue(catalogue.name);
        for (const ColorCodeItem &item : catalogue.colors) {
            const QString entry = key(item.colorCode.value_or(item.colorId));
            // The first entry for a code wins in all three tables, so the order of the catalogues
            // decides which colour a shared code means.
            if (read && !m_readCodes.contains(entry))
                m_readCodes.insert(entry, item);
            if (!m_allCodes.contains(entry))
                m_allCodes.insert(entry, item);
        }
    }
    for (const ColorCodeItem &item : custom) {
        // A custom colour without a code cannot be found by one; a blank code would be stored
        // under the empty key.
        if (!item.colorCode || !hasNonBlank(*item.colorCode))
            continue;
        const QString entry = key(*item.colorCode);
        if (!m_customCodes.contains(entry))
            m_customCodes.insert(entry, item);
    }
}

// Removes white space anywhere in the code and ignores case: "3 10" becomes "310" and "blanc "
// becomes "BLANC". Table entries and look-ups both have to pass through here, or they would not
// meet.
QString LegendColorLists::key(const QString &code)
{
    QString out;
    out.reserve(code.size());
    for (const QChar c : code) {
        if (!c.isSpace())
            out.append(c);
    }
    return out.toUpper();
}

std::optional<ColorCodeItem> LegendColorLists::colorOfRead(const QString &code) const
{
    const QString entry = key(code);
    if (const auto found = m_readCodes.constFind(entry); found != m_readCodes.cend())
        return *found;
    // Custom colours come second, so one that reuses a catalogue code does not replace the
    // catalogue's colour.
    if (const auto found = m_customCodes.constFind(entry); found != m_customCodes.cend())
        return *found;
    return std::nullopt;
}

std::optional<ColorCodeItem> LegendColorLists::colorOfTyped(const QString &code) const
{
    const QString entry = key(code);
    if (const auto found = m_allCodes.constFind(entry); found != m_allCodes.cend())
        return *found;
    if (const auto found = m_customCodes.constFind(entry); found != m_customCodes.cend())
        return *found;
    return std::nullopt;
}

LegendOutcomeHow outcomeHow(LegendRowFix fix)
{
    switch (fix) {
    case LegendRowFix::Picked:
        return LegendOutcomeHow::Picked;
    case LegendRowFix::Typed:
        return LegendOutcomeHow::Typed;
    case LegendRowFix::Custom:
        return LegendOutcomeHow::Custom;
    }
    // Reached only by a value outside the enumerators above.
    return LegendOutcomeHow::Typed;
}

bool LegendReviewRow::willBeAdded() const
{
    if (inKit)
        return false;
    // For a row to check, the user's choice of a colour is the consent, so `ticked` is not
    // consulted. A row matched from the start needs its tick.
    if (toCheck)
        return color || newColor;
    return ticked && color;
}

ColorCodeItem LegendReviewRow::swatch() const
{
    if (color)
        return *color;
    // With neither colour set, the swatch is a default item.
    ColorCodeItem item;
    if (newColor) {
        item.colorCode = newColor->code;
        item.colorName = newColor->name;
        item.color = newColor->color;
    }
    return item;
}

std::optional<KitSymbol> LegendReviewRow::symbol() const
{
    // a symbol the reader doubts is neither shown nor saved until the user sets it: saved
    // unchecked, a wrong one would stay wrong
    if (!row.symbol || symbolInDoubt())
        return std::nullopt;
    KitSymbol symbol;
    // Row indexes start at 0 and legend numbers at 1, so row 0 gets number 1.
    symbol.number = index + 1;
    // Only one form is carried over: the outline before the character, and the picture when both
    // are missing.
    if (row.symbol->outline)
        symbol.outline = row.symbol->outline;
    else if (row.symbol->character)
        symbol.character = row.symbol->character;
    else
        symbol.picture = row.symbol->picture;
    return symbol;
}

std::optional<LegendOutcomeRow> LegendReviewRow::outcome() const
{
    // Tested before `inKit`, so a row the user settled is reported with its code even when that
    // colour is already in the kit.
    if (toCheck) {
        if (isOpen())
            return LegendOutcomeRow{index, std::nullopt, LegendOutcomeHow::LeftOut};
        // Dereferences `color` when there is no new colour, so a row to check that is not open
        // must have one of the two.
        const QString code = newColor ? newColor->code : codeOf(*color);
        return LegendOutcomeRow{index, code, fix ? outcomeHow(*fix) : LegendOutcomeHow::Typed};
    }
    if (inKit)
        return LegendOutcomeRow{index, std::nullopt, LegendOutcomeHow::InKit};
    // A matched row that stays ticked was accepted as read and has nothing to report.
    if (ticked)
        return std::nullopt;
    return LegendOutcomeRow{index, std::nullopt, LegendOutcomeHow::Unticked};
}

LegendReview::LegendReview(Token,
                           QList<LegendReviewRow> rows,
                           std::shared_ptr<const LegendColorLists> lists,
                           std::shared_ptr<const QSet<QString>> kitColorIds)
    : m_rows(std::move(rows))
    , m_lists(std::move(lists))
    , m_kitColorIds(std::move(kitColorIds))
{}

LegendReviewPtr LegendReview::of(const QList<LegendRow> &rows,
                                 const QSet<QString> &kitColorIds,
                                 std::shared_ptr<const LegendColorLists> lists)
{
    QList<LegendReviewRow> reviewed;
    reviewed.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        LegendReviewRow row;
        row.index = static_cast<int>(i);
        row.row = rows[i];
        const auto mark = row.row.mark;
        // A row with any other mark is not looked up, even if its code is in the lists; it goes to
        // the user to check.
        const bool matchable =
            !mark || *mark == LegendRowMark::Corrected || *mark == LegendRowMark::Unknown;
        if (matchable && row.row.code)
            row.color = lists->colorOfRead(*row.row.code);
        // Set once, here. The edits below leave it alone, so a settled row stays in the toCheck()
        // list, where it can be reopened.
        row.toCheck = !row.color;
        row.inKit = row.color && kitColorIds.contains(row.color->colorId);
        reviewed.append(std::move(row));
    }
    // `lists` is moved only now, after the loop has finished using it.
    return std::make_shared<const LegendReview>(Token{},
                                                std::move(reviewed),
                                                std::move(lists),
                                                std::make_shared<const QSet<QString>>(kitColorIds));
}

std::optional<ColorCodeItem> LegendReview::colorOfTyped(const QString &code) const
{
    return m_lists->colorOfTyped(code);
}

QList<LegendReviewRow> LegendReview::ready() const
{
    QList<LegendReviewRow> out;
    for (const LegendReviewRow &row : m_rows) {
        if (!row.toCheck && !row.inKit)
            out.append(row);
    }
    return out;
}

QList<LegendReviewRow> LegendReview::toCheck() const
{
    QList<LegendReviewRow> out;
    for (const LegendReviewRow &row : m_rows) {
        if (row.toCheck)
            out.append(row);
    }
    return out;
}

QList<LegendReviewRow> LegendReview::alreadyInKit() const
{
    QList<LegendReviewRow> out;
    for (const LegendReviewRow &row : m_rows) {
        // Rows to check are left out even when they were settled on a colour of the kit, so this
        // list can be shorter than inKitCount(), which counts them too.
        if (!row.toCheck && row.inKit)
            out.append(row);
    }
    return out;
}

int LegendReview::openCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto &row) { return row.isOpen(); }));
}

int LegendReview::inKitCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto &row) { return row.inKit; }));
}

int LegendReview::fixedCount() const
{
    // reopened() clears the fix, so this count goes down again when a row is reopened.
    return static_cast<int>(std::count_if(
        m_rows.begin(), m_rows.end(), [](const auto &row) { return row.fix.has_value(); }));
}

int LegendReview::untickedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const auto &row) {
        return !row.toCheck && !row.inKit && !row.ticked;
    }));
}

QList<LegendReviewRow> LegendReview::toAdd() const
{
    QList<LegendReviewRow> out;
    QSet<QString> seen;
    for (const LegendReviewRow &row : m_rows) {
        if (!row.willBeAdded())
            continue;
        // Two rows of the same colour are added once, and the first row stands for both. New
        // colours have no id yet, so their code serves: " ab1" and "AB1" both give "new:AB1". The
        // prefix keeps these keys apart from plain colour ids.
        const QString key =
            row.color ? row.color->colorId : u"new:"_s + row.newColor->code.trimmed().toUpper();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(row);
    }
    return out;
}

QMap<int, KitSymbol> LegendReview::symbols() const
{
    QMap<int, KitSymbol> out;
    for (const LegendReviewRow &row : m_rows) {
        // Rows already in the kit count as well, since their colours can still receive a symbol.
        // The map is keyed by row, so a repeated colour that toAdd() skips keeps its own entry
        // here.
        if (!row.inKit && !row.willBeAdded())
            continue;
        if (auto symbol = row.symbol())
            out.insert(row.index, *symbol);
    }
    return out;
}

QList<LegendOutcomeRow> LegendReview::outcome() const
{
    QList<LegendOutcomeRow> out;
    for (const LegendReviewRow &row : m_rows) {
        if (auto outcome = row.outcome())
            out.append(*outcome);
    }
    return out;
}

LegendReviewPtr
LegendReview::replaced(int index,
                       const std::function<LegendReviewRow(const LegendReviewRow &)> &edit) const
{
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [index](const auto &row) { return row.index == index; });
    // An unknown index changes nothing and returns this same review, as does an edit that leaves
    // the row equal. A caller can therefore compare pointers to see whether anything changed.
    if (found == m_rows.end())
        return shared_from_this();
    LegendReviewRow changed = edit(*found);
    if (changed == *found)
        return shared_from_this();
    // The copy keeps m_rows intact for holders of the older review.
    QList<LegendReviewRow> rows = m_rows;
    rows[std::distance(m_rows.begin(), found)] = std::move(changed);
    return std::make_shared<const LegendReview>(Token{}, std::move(rows), m_lists, m_kitColorIds);
}

LegendReviewPtr LegendReview::reopened(int index) const
{
    return replaced(index, [](const LegendReviewRow &row) {
        if (!row.toCheck)
            return row;
        LegendReviewRow next = row;
        // Clears the user's choice and returns the row to its unsettled state. The symbol in `row`
        // is kept, including one set through withSymbol().
        next.color.reset();
        next.newColor.reset();
        next.fix.reset();
        next.ticked = true;
        next.inKit = false;
        return next;
    });
}

LegendReviewPtr LegendReview::settled(int index, const QString &code) const
{
    const auto found = colorOfTyped(code);
    // A code found in no list leaves the row as it was; settledWithNewColor() is the way to use
    // such a code.
    if (!found)
        return shared_from_this();
    return replaced(index, [this, &found](const LegendReviewRow &row) {
        if (!row.toCheck)
            return row;
        LegendReviewRow next = row;
        next.color = found;
        next.newColor.reset();
        next.ticked = true;
        // Worked out anew for the chosen colour, which may already be in the kit; willBeAdded() is
        // then false.
        next.inKit = m_kitColorIds->contains(found->colorId);
        // Candidates are compared by the colour they lead to and not by their text. Typing "310"
        // when the candidate reads "3 10" thus counts as picked, provided both resolve to the same
        // colour id.
        const bool isCandidate = std::any_of(
            row.row.candidates.begin(), row.row.candidates.end(), [&](const QString &c) {
                const auto candidate = colorOfTyped(c);
                return candidate && candidate->colorId == found->colorId;
            });
        next.fix = isCandidate ? LegendRowFix::Picked : LegendRowFix::Typed;
        return next;
    });
}

LegendReviewPtr LegendReview::settledWithNewColor(int index, const LegendNewColor &color) const
{
    // A code that is already in the lists settles the row on the existing colour, so no second
    // colour is created for it.
    if (colorOfTyped(color.code))
        return settled(index, color.code);
    if (!hasNonBlank(color.code))
        return shared_from_this();
    return replaced(index, [&color](const LegendReviewRow &row) {
        if (!row.toCheck)
            return row;
        LegendReviewRow next = row;
        // `color` and `newColor` exclude each other: this sets one and clears the other, and
        // settled() does the reverse.
        next.newColor = color;
        next.color.reset();
        next.fix = LegendRowFix::Custom;
        next.ticked = true;
        next.inKit = false;
        return next;
    });
}

LegendReviewPtr LegendReview::withSymbol(int index, const QString &character) const
{
    const QString symbol = character.trimmed();
    return replaced(index, [&symbol](const LegendReviewRow &row) {
        // An open row has no colour to attach a symbol to, so it has to be settled first.
        if (row.isOpen())
            return row;
        LegendReviewRow next = row;
        // Blank text removes the symbol. Other text replaces the whole symbol, so nothing of the
        // one that was read remains.
        if (symbol.isEmpty())
            next.row.symbol.reset();
        else
            next.row.symbol = LegendSymbol{symbol, std::nullopt, std::nullopt, std::nullopt};
        return next;
    });
}

LegendReviewPtr LegendReview::toggled(int index) const
{
    return replaced(index, [](const LegendReviewRow &row) {
        // The tick counts only for matched rows outside the kit; for the others the review is
        // returned unchanged.
        if (row.toCheck || row.inKit)
            return row;
        LegendReviewRow next = row;
        next.ticked = !next.ticked;
        return next;
    });
}

} // namespace dazz
