#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "models/color_code_item.h"
#include "services/kit_symbols.h"
#include "services/legend_scan_api.h"

namespace dazz {

// The code look-up of one answer: the catalogues and the user's custom colours by
// normalised code (white space removed, upper case). The first colour entered under a key
// keeps it. Immutable once built.
class LegendColorLists
{
public:
    // `catalogues` in the service's order (Aurora Borealis, Fairy Dust, DMC, Diamond Dotz).
    LegendColorLists(const QList<ColorsCatalogue> &catalogues, const QList<ColorCodeItem> &custom);

    // What a legend line read: DMC, Aurora Borealis and Fairy Dust, then custom colours.
    std::optional<ColorCodeItem> colorOfRead(const QString &code) const;
    // What the user typed: every catalogue, then custom colours.
    std::optional<ColorCodeItem> colorOfTyped(const QString &code) const;

    static QString key(const QString &code);

private:
    QHash<QString, ColorCodeItem> m_readCodes;
    QHash<QString, ColorCodeItem> m_allCodes;
    QHash<QString, ColorCodeItem> m_customCodes;
};

// A custom colour to be made for a row.
struct LegendNewColor
{
    QString code;
    std::optional<QString> name;
    std::optional<std::uint32_t> color;

    friend bool operator==(const LegendNewColor &, const LegendNewColor &) = default;
};

enum class LegendRowFix
{
    Picked,
    Typed,
    Custom,
};

LegendOutcomeHow outcomeHow(LegendRowFix fix);

// One scanned row under review.
struct LegendReviewRow
{
    int index = 0;
    LegendRow row;
    bool toCheck = false; // found no colour when the answer came; never changes
    std::optional<ColorCodeItem> color;
    std::optional<LegendNewColor> newColor;
    std::optional<LegendRowFix> fix;
    bool ticked = true;
    bool inKit = false;

    bool isOpen() const { return toCheck && !color && !newColor; }

    // The reader was not sure of the row's symbol: it waits for the user.
    bool symbolInDoubt() const { return row.symbol && row.symbol->mark.has_value(); }

    bool willBeAdded() const;
    // What the screens draw: the colour, else an id-less item of the new colour.
    ColorCodeItem swatch() const;
    // The symbol the row would save, none while it is in doubt; number = index + 1.
    std::optional<KitSymbol> symbol() const;
    std::optional<LegendOutcomeRow> outcome() const;

    friend bool operator==(const LegendReviewRow &, const LegendReviewRow &) = default;
};

class LegendReview;
using LegendReviewPtr = std::shared_ptr<const LegendReview>;

// The check step's model: the rows of one answer matched against the colour lists and what
// the user decided for each. Immutable; an edit gives a new review, or this very one when
// nothing changes.
class LegendReview final : public std::enable_shared_from_this<LegendReview>
{
    struct Token
    {};

public:
    LegendReview(Token,
                 QList<LegendReviewRow> rows,
                 std::shared_ptr<const LegendColorLists> lists,
                 std::shared_ptr<const QSet<QString>> kitColorIds);

    static LegendReviewPtr of(const QList<LegendRow> &rows,
                              const QSet<QString> &kitColorIds,
                              std::shared_ptr<const LegendColorLists> lists);

    const QList<LegendReviewRow> &rows() const { return m_rows; }

    const LegendColorLists &lists() const { return *m_lists; }

    const QSet<QString> &kitColorIds() const { return *m_kitColorIds; }

    std::optional<ColorCodeItem> colorOfTyped(const QString &code) const;

    QList<LegendReviewRow> ready() const;
    QList<LegendReviewRow> toCheck() const;
    QList<LegendReviewRow> alreadyInKit() const;
    int openCount() const;
    int inKitCount() const;
    int fixedCount() const;
    int untickedCount() const;
    // The rows whose colour is added, each colour (or new code) once, by its first row.
    QList<LegendReviewRow> toAdd() const;
    // Row index → symbol of the rows in the kit or to be added.
    QMap<int, KitSymbol> symbols() const;
    QList<LegendOutcomeRow> outcome() const;

    LegendReviewPtr reopened(int index) const;
    LegendReviewPtr settled(int index, const QString &code) const;
    LegendReviewPtr settledWithNewColor(int index, const LegendNewColor &color) const;
    LegendReviewPtr toggled(int index) const;
    // The symbol the user set for a row that is not open: `character` trimmed, sure; a blank
    // one takes the row's symbol away.
    LegendReviewPtr withSymbol(int index, const QString &character) const;

private:
    LegendReviewPtr
    replaced(int index, const std::function<LegendReviewRow(const LegendReviewRow &)> &edit) const;

    QList<LegendReviewRow> m_rows;
    std::shared_ptr<const LegendColorLists> m_lists;
    std::shared_ptr<const QSet<QString>> m_kitColorIds;
};

} // namespace dazz
