#include "legend_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>

namespace dazz::backend {
namespace {

struct Line
{
    std::vector<const OcrWord *> words;
    double center = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

double centerY(const OcrWord &word)
{
    return (word.top + word.bottom) / 2.0;
}

int wordHeightOf(const OcrWord &word)
{
    return std::max(1, word.bottom - word.top);
}

template <typename T>
T median(std::vector<T> values)
{
    if (values.empty())
        return T{};
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Code points of UTF-8 text.
std::size_t glyphCount(const std::string &text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::optional<long> numberOf(const std::string &code)
{
    long value = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    if (error != std::errc() || end != code.data() + code.size())
        return std::nullopt;
    return value;
}

// Glyphs OCR takes for one another in printed codes; a swap between them costs less than
// any other edit.
bool confusable(char a, char b)
{
    static constexpr std::string_view kPairs[] = {
        "0O", "0D", "0Q", "0U", "1I", "1L", "17", "1T", "1J", "2Z", "27", "3S", "38", "39",
        "35", "5S", "56", "6G", "68", "6B", "8B", "89", "9G", "4A", "7T", "OD", "OQ"};
    return std::any_of(std::begin(kPairs), std::end(kPairs), [a, b](std::string_view pair) {
        return (pair[0] == a && pair[1] == b) || (pair[0] == b && pair[1] == a);
    });
}

// Edit distance from a reading to a code in which a swap for a look-alike costs 0.4 and any
// other edit 1. A character the engine weighed in that place nearly as high as its best is a
// look-alike of that very glyph; and among codes equally near, those of characters the engine
// weighed higher come first: each such swap costs up to 0.02 less, too little to pass a code
// that is nearer.
double confusionDistance(const std::string &a,
                         const std::vector<std::vector<OcrChoice>> &choices,
                         const std::string &b)
{
    constexpr double kSwap = 0.4;
    constexpr double kWeighed = 0.02;
    constexpr double kNearlyAsHigh = 10;
    const bool aligned = choices.size() == a.size();
    const auto swapCost = [&](std::size_t i, char code) {
        if (a[i] == code)
            return 0.0;
        double cost = confusable(a[i], code) ? kSwap : 1;
        if (!aligned)
            return cost;
        double best = 0;
        for (const OcrChoice &choice : choices[i])
            best = std::max(best, choice.confidence);
        for (const OcrChoice &choice : choices[i]) {
            if (choice.character != code)
                continue;
            if (choice.confidence >= best - kNearlyAsHigh)
                cost = std::min(cost, kSwap);
            cost -= kWeighed * choice.confidence / 100;
            break;
        }
        return cost;
    };
    std::vector<double> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<double>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        double diagonal = row[0];
        row[0] = static_cast<double>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const double up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + swapCost(i - 1, b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// A reading as codes are compared: in upper case and of letters and digits only, as codes are
// (a quote or degree sign read beside a code would count as an edit), with the engine's choices
// for what is kept; a letter weighed in both cases counts once, at the higher confidence.
struct ComparableReading
{
    std::string text;
    std::vector<std::vector<OcrChoice>> choices;
};

ComparableReading comparableReadingOf(const OcrWord &word)
{
    const auto upper = [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    };
    ComparableReading reading;
    const bool aligned = word.choices.size() == word.text.size();
    for (std::size_t i = 0; i < word.text.size(); ++i) {
        const auto c = static_cast<unsigned char>(word.text[i]);
        if (c >= 0x80 || !std::isalnum(c))
            continue;
        reading.text.push_back(upper(word.text[i]));
        if (!aligned)
            continue;
        std::vector<OcrChoice> &place = reading.choices.emplace_back();
        for (const OcrChoice &choice : word.choices[i])
            addOcrChoice(place, {upper(choice.character), choice.confidence});
    }
    return reading;
}

// Lines by box: a word joins the line whose centre lies within half a word height of its own.
std::vector<Line> linesOf(const std::vector<OcrWord> &words, double wordHeight)
{
    std::vector<const OcrWord *> sorted;
    for (const OcrWord &word : words) {
        if (!word.text.empty())
            sorted.push_back(&word);
    }
    std::sort(sorted.begin(), sorted.end(), [](const OcrWord *a, const OcrWord *b) {
        return centerY(*a) < centerY(*b);
    });
    std::vector<Line> lines;
    for (const OcrWord *word : sorted) {
        if (lines.empty() || std::abs(centerY(*word) - lines.back().center) > wordHeight / 2) {
            lines.push_back(
                {{word}, centerY(*word), word->left, word->top, word->right, word->bottom});
            continue;
        }
        Line &line = lines.back();
        line.words.push_back(word);
        line.center += (centerY(*word) - line.center) / static_cast<double>(line.words.size());
        line.left = std::min(line.left, word->left);
        line.top = std::min(line.top, word->top);
        line.right = std::max(line.right, word->right);
        line.bottom = std::max(line.bottom, word->bottom);
    }
    for (Line &line : lines) {
        std::sort(line.words.begin(), line.words.end(), [](const OcrWord *a, const OcrWord *b) {
            return a->left < b->left;
        });
    }
    return lines;
}

// Columns by the words' left edges: a gap wider than `gap` starts a new column. Gives each
// column's left edge, left to right.
std::vector<int> columnsOf(const std::vector<Line> &lines, double gap)
{
    std::vector<int> lefts;
    for (const Line &line : lines) {
        for (const OcrWord *word : line.words)
            lefts.push_back(word->left);
    }
    std::sort(lefts.begin(), lefts.end());
    std::vector<int> columns;
    int previous = 0;
    for (const int left : lefts) {
        if (columns.empty() || left - previous > gap)
            columns.push_back(left);
        previous = left;
    }
    return columns;
}

std::size_t columnOf(const std::vector<int> &columns, int left)
{
    std::size_t column = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] <= left)
            column = i;
    }
    return column;
}

} // namespace

void addOcrChoice(std::vector<OcrChoice> &place, OcrChoice choice)
{
    const auto same = std::find_if(place.begin(), place.end(), [&](const OcrChoice &other) {
        return other.character == choice.character;
    });
    if (same == place.end())
        place.push_back(choice);
    else
        same->confidence = std::max(same->confidence, choice.confidence);
}

LegendReader::LegendReader(std::set<std::string> catalogue)
    : m_catalogue(std::move(catalogue))
{}

std::string LegendReader::normalised(const std::string &code)
{
    std::string out;
    for (const char c : code) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

std::optional<std::string> LegendReader::known(const std::string &code) const
{
    std::string key = normalised(code);
    if (m_catalogue.contains(key))
        return key;
    return std::nullopt;
}

std::vector<std::string> LegendReader::correctionsOf(const std::string &code) const
{
    static const std::map<char, std::vector<char>> kConfusions{{'O', {'0'}},
                                                               {'0', {'O'}},
                                                               {'L', {'1'}},
                                                               {'I', {'1'}},
                                                               {'1', {'L', 'I'}},
                                                               {'S', {'5'}},
                                                               {'5', {'S'}},
                                                               {'B', {'8'}},
                                                               {'8', {'B'}}};
    // 'l' reads as upper-case 'L' once normalised
    const std::string key = normalised(code);
    std::set<std::string> found;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto confusion = kConfusions.find(key[i]);
        if (confusion == kConfusions.end())
            continue;
        for (const char other : confusion->second) {
            std::string variant = key;
            variant[i] = other;
            if (m_catalogue.contains(variant))
                found.insert(variant);
        }
    }
    return {found.begin(), found.end()};
}

std::vector<std::string>
LegendReader::candidatesFor(const std::string &read,
                            const std::vector<std::vector<OcrChoice>> &choices,
                            std::optional<long> low,
                            std::optional<long> high,
                            bool nearOnly) const
{
    // Beyond two edits every code is as unlike the reading as any other: the neighbours decide.
    constexpr double kFar = 2;

    struct Ranked
    {
        double distance;
        long outside; // how far the code lies outside its sure neighbours, 0 between them
        const std::string *code;
    };

    std::vector<Ranked> ranked;
    ranked.reserve(m_catalogue.size());
    for (const std::string &code : m_catalogue) {
        const auto number = numberOf(code);
        long outside = std::numeric_limits<long>::max();
        if (number) {
            outside = 0;
            if (low && *number <= *low)
                outside = *low - *number + 1;
            else if (high && *number >= *high)
                outside = *number - *high + 1;
        }
        const double distance =
            read.empty() ? kFar : std::min(kFar, confusionDistance(read, choices, code));
        ranked.push_back({distance, outside, &code});
    }
    const auto first = [](const Ranked &a, const Ranked &b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.outside != b.outside)
            return a.outside < b.outside;
        const auto x = numberOf(*a.code);
        const auto y = numberOf(*b.code);
        if (x && y && *x != *y)
            return *x < *y;
        return *a.code < *b.code;
    };
    std::sort(ranked.begin(), ranked.end(), first);
    const bool bounded = low && high && !nearOnly;
    std::vector<std::string> candidates;
    for (const Ranked &one : ranked) {
        // with nothing near the reading and no neighbours to go by, any guess would be noise
        if (candidates.size() == kMaxCandidates || (one.distance >= kFar && !bounded))
            break;
        if (one.distance < kFar || one.outside == 0)
            candidates.push_back(*one.code);
    }
    // a reading sure of the wrong code is near codes off the run: the likeliest code between
    // the neighbours keeps the last place
    const auto between = [&](const std::string &code) {
        const auto number = numberOf(code);
        return number && *number > *low && *number < *high;
    };
    if (bounded && candidates.size() == kMaxCandidates
        && std::none_of(candidates.begin(), candidates.end(), between)) {
        const auto fits = std::find_if(
            ranked.begin(), ranked.end(), [](const Ranked &one) { return one.outside == 0; });
        if (fits != ranked.end())
            candidates.back() = *fits->code;
    }
    return candidates;
}

void LegendReader::doubtRepeatedSymbols(std::vector<LegendReadRow> &rows)
{
    // only sure readings count: a doubtful guess at another row's symbol says nothing of it
    std::map<std::string, int> seen;
    for (const LegendReadRow &row : rows) {
        if (row.symbol && row.symbol->mark.empty() && !row.symbol->character.empty())
            ++seen[row.symbol->character];
    }
    for (LegendReadRow &row : rows) {
        if (row.symbol && row.symbol->mark.empty() && seen[row.symbol->character] > 1)
            row.symbol->mark = "check";
    }
}

LegendReading LegendReader::read(const std::vector<OcrWord> &words, int width, int height) const
{
    LegendReading reading;
    if (std::max(width, height) < kMinLongSide) {
        reading.status = "too_small";
        return reading;
    }
    std::vector<int> heights;
    for (const OcrWord &word : words) {
        if (!word.text.empty())
            heights.push_back(wordHeightOf(word));
    }
    if (heights.empty()) {
        // print this small reads as nothing at all: the user must come closer, not look again
        reading.status = std::min(width, height) < kMinLongSide ? "too_small" : "nothing_found";
        return reading;
    }
    const double wordHeight = median(heights);
    const std::vector<Line> lines = linesOf(words, wordHeight);
    std::vector<int> lineHeights;
    for (const Line &line : lines)
        lineHeights.push_back(line.bottom - line.top);
    if (median(lineHeights) < kMinLineHeight) {
        reading.status = "too_small";
        return reading;
    }

    const std::vector<int> columns = columnsOf(lines, wordHeight * 1.2);
    std::vector<int> hits(columns.size(), 0);
    std::vector<int> singles(columns.size(), 0);
    std::vector<int> counts(columns.size(), 0);
    for (const Line &line : lines) {
        for (const OcrWord *word : line.words) {
            const std::size_t column = columnOf(columns, word->left);
            ++counts[column];
            if (known(word->text) || correctionsOf(word->text).size() == 1)
                ++hits[column];
            if (glyphCount(word->text) == 1)
                ++singles[column];
        }
    }
    const auto best = std::max_element(hits.begin(), hits.end());
    if (best == hits.end() || *best == 0) {
        reading.status = "nothing_found";
        return reading;
    }
    const auto codeColumn = static_cast<std::size_t>(std::distance(hits.begin(), best));
    std::optional<std::size_t> symbolColumn;
    for (std::size_t column = 0; column < codeColumn; ++column) {
        if (counts[column] > 0 && singles[column] * 2 >= counts[column]) {
            symbolColumn = column;
            break;
        }
    }

    struct Pending
    {
        LegendReadRow row;
        const OcrWord *code = nullptr;
        std::optional<std::string> sure; // the catalogue code when it reads sure so far
    };

    const auto codeWordOf = [&](const Line &line) -> const OcrWord * {
        for (const OcrWord *word : line.words) {
            if (columnOf(columns, word->left) == codeColumn)
                return word;
        }
        return nullptr;
    };
    const auto looksLikeCode = [this](const OcrWord *word) {
        return word
               && (known(word->text) || !correctionsOf(word->text).empty()
                   || std::any_of(word->text.begin(), word->text.end(), [](char c) {
                          return std::isdigit(static_cast<unsigned char>(c));
                      }));
    };
    // the table's first and last lines with a code: a doubtful word between them is a code
    // misread, not a heading
    std::optional<std::size_t> firstCode;
    std::size_t lastCode = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (looksLikeCode(codeWordOf(lines[i]))) {
            firstCode = firstCode.value_or(i);
            lastCode = i;
        }
    }

    std::vector<Pending> pending;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line &line = lines[index];
        Pending entry;
        entry.code = codeWordOf(line);
        const OcrWord *symbol = nullptr;
        for (const OcrWord *word : line.words) {
            if (symbolColumn && columnOf(columns, word->left) == *symbolColumn && !symbol
                && word != entry.code) {
                symbol = word;
            }
        }
        const bool inTable = firstCode && index > *firstCode && index < lastCode;
        const bool doubtful = entry.code && entry.code->confidence < kSureConfidence;
        if (!looksLikeCode(entry.code) && !(inTable && doubtful))
            entry.code = nullptr;
        if (!entry.code && !(symbol && glyphCount(symbol->text) == 1))
            continue; // a heading or a stray count
        LegendReadRow &row = entry.row;
        // the code's own box: the review shows it beside what was read, and a box over the
        // whole line would show the count at its right end
        const OcrWord *boxed = entry.code ? entry.code : symbol;
        row.box[0] = static_cast<double>(boxed->left) / width;
        row.box[1] = static_cast<double>(boxed->top) / height;
        row.box[2] = static_cast<double>(boxed->right) / width;
        row.box[3] = static_cast<double>(boxed->bottom) / height;
        if (symbol) {
            row.symbol = LegendReadSymbol{symbol->text,
                                          symbol->confidence >= kSureConfidence ? "" : "check",
                                          symbol->left,
                                          symbol->top,
                                          symbol->right,
                                          symbol->bottom};
        }
        if (!entry.code) {
            row.mark = "not_read";
        } else {
            const std::string &text = entry.code->text;
            row.read = text;
            const bool confident = entry.code->confidence >= kSureConfidence;
            if (const auto code = known(text); code && confident) {
                row.code = *code;
                entry.sure = *code;
            } else if (code) {
                row.code = *code;
                row.mark = "check";
            } else if (const auto corrected = correctionsOf(text); corrected.size() == 1) {
                row.code = corrected.front();
                row.mark = "corrected";
                entry.sure = corrected.front();
            } else if (confident) {
                row.code = normalised(text);
                row.mark = "unknown";
            } else {
                row.mark = "check";
            }
        }
        pending.push_back(std::move(entry));
    }
    if (pending.empty()) {
        reading.status = "nothing_found";
        return reading;
    }

    // Legends list their codes in ascending order: find the longest ascending runs of the sure
    // numeric codes; a sure code off them was misread and needs a check, and so does one on
    // some of them only, as another code could take its place ("333" read as 353 before 349).
    std::vector<std::size_t> numeric;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (pending[i].sure && numberOf(*pending[i].sure))
            numeric.push_back(i);
    }
    const auto ascends = [&](std::size_t j, std::size_t i) {
        return *numberOf(*pending[numeric[j]].sure) < *numberOf(*pending[numeric[i]].sure);
    };
    // the longest run ending at each code, and the longest starting at it
    std::vector<std::size_t> upTo(numeric.size(), 1);
    std::vector<std::size_t> onFrom(numeric.size(), 1);
    for (std::size_t i = 0; i < numeric.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (ascends(j, i))
                upTo[i] = std::max(upTo[i], upTo[j] + 1);
        }
    }
    for (std::size_t i = numeric.size(); i-- > 0;) {
        for (std::size_t j = i + 1; j < numeric.size(); ++j) {
            if (ascends(i, j))
                onFrom[i] = std::max(onFrom[i], onFrom[j] + 1);
        }
    }
    std::vector<bool> onRun(pending.size(), false);
    const std::size_t longest = numeric.empty() ? 0 : *std::max_element(upTo.begin(), upTo.end());
    // only a mostly ascending legend has runs to break
    if (numeric.size() >= 3 && longest * 10 >= numeric.size() * 6) {
        // a code on every longest run is the only one at its place in them
        std::vector<int> atPlace(longest + 1, 0);
        for (std::size_t i = 0; i < numeric.size(); ++i) {
            if (upTo[i] + onFrom[i] - 1 == longest)
                ++atPlace[upTo[i]];
        }
        for (std::size_t i = 0; i < numeric.size(); ++i) {
            if (upTo[i] + onFrom[i] - 1 == longest && atPlace[upTo[i]] == 1) {
                onRun[numeric[i]] = true;
            } else {
                pending[numeric[i]].row.mark = "check";
                pending[numeric[i]].sure.reset();
            }
        }
    } else if (numeric.size() >= 3) {
        std::fill(onRun.begin(), onRun.end(), true);
    }

    for (std::size_t i = 0; i < pending.size(); ++i) {
        LegendReadRow &row = pending[i].row;
        // a code no table knows may be a misreading too: what is near it is offered
        if (row.mark != "check" && row.mark != "unknown")
            continue;
        // the sure neighbours on the run bound where the code belongs
        std::optional<long> low;
        std::optional<long> high;
        for (std::size_t j = i; j-- > 0;) {
            if (onRun[j] && pending[j].sure) {
                low = numberOf(*pending[j].sure);
                break;
            }
        }
        for (std::size_t j = i + 1; j < pending.size(); ++j) {
            if (onRun[j] && pending[j].sure) {
                high = numberOf(*pending[j].sure);
                break;
            }
        }
        const ComparableReading comparable =
            pending[i].code ? comparableReadingOf(*pending[i].code) : ComparableReading();
        row.candidates =
            candidatesFor(comparable.text, comparable.choices, low, high, row.mark == "unknown");
    }
    for (Pending &entry : pending)
        reading.rows.push_back(std::move(entry.row));
    return reading;
}

} // namespace dazz::backend
