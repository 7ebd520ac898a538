#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dazz::backend {

// A character the OCR engine weighed for one place of a word.
struct OcrChoice
{
    char character = 0;
    double confidence = 0; // 0..100
};

// Adds `choice` to those of one place, or raises the confidence of the same character there.
void addOcrChoice(std::vector<OcrChoice> &place, OcrChoice choice);

// One word as the OCR engine gave it, with its box in picture pixels.
struct OcrWord
{
    std::string text;
    double confidence = 0; // 0..100
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // One list per byte of `text` (or none): the characters the engine weighed in that place.
    std::vector<std::vector<OcrChoice>> choices;
};

struct LegendReadSymbol
{
    std::string character; // empty when the glyph was not read
    std::string mark;      // empty when sure, else "check" or "not_read"
    // The glyph's box in picture pixels, for the route to cut its picture.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One legend line of the answer. `mark` is empty when the code is sure, else "corrected",
// "check", "not_read" or "unknown".
struct LegendReadRow
{
    std::optional<std::string> code;
    std::optional<std::string> read;
    std::string mark;
    std::vector<std::string> candidates;
    double box[4] = {0, 0, 0, 0}; // the code's (else the symbol's) box, as fractions: left, top,
                                  // right, bottom
    std::optional<LegendReadSymbol> symbol;
};

struct LegendReading
{
    std::string status = "ok"; // "ok", "too_small", "nothing_found"
    std::vector<LegendReadRow> rows;
};

// Reads a legend table out of OCR words: words become lines by their boxes and columns by
// their x positions; the code column is the one with the most catalogue codes, the symbol
// column the leftmost one of single glyphs; any other column (the counts) is ignored.
// Pure and thread-safe.
class LegendReader
{
public:
    static constexpr double kSureConfidence = 80;
    static constexpr int kMinLineHeight = 12;
    static constexpr int kMinLongSide = 300;
    static constexpr std::size_t kMaxCandidates = 5;

    // `catalogue`: the known codes, normalised (upper case, no blanks).
    explicit LegendReader(std::set<std::string> catalogue);

    LegendReading read(const std::vector<OcrWord> &words, int width, int height) const;

    // A legend prints each symbol once: a symbol read surely on more than one row is in doubt
    // on all of them.
    static void doubtRepeatedSymbols(std::vector<LegendReadRow> &rows);

    static std::string normalised(const std::string &code);

private:
    std::optional<std::string> known(const std::string &code) const;
    std::vector<std::string> correctionsOf(const std::string &code) const;
    // At most kMaxCandidates codes for a doubtful reading, likeliest first: by OCR confusion
    // distance to the reading, then by how well they fit between the sure neighbours.
    // `choices`: the engine's, per character of `read`.
    // `nearOnly`: only codes near the reading, none for fitting between the neighbours alone.
    std::vector<std::string> candidatesFor(const std::string &read,
                                           const std::vector<std::vector<OcrChoice>> &choices,
                                           std::optional<long> low,
                                           std::optional<long> high,
                                           bool nearOnly) const;

    std::set<std::string> m_catalogue;
};

// The codes of the DMC, Aurora Borealis and Fairy Dust tables, normalised; built in.
const std::set<std::string> &builtInLegendCatalogue();

} // namespace dazz::backend
