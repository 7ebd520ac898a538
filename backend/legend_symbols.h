#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dazz::backend {

// A black-and-white cut of a picture: 1 for ink, row by row.
struct InkMask
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;

    bool at(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)] != 0; }
};

struct InkBox
{
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
};

// The glyph nearest the right end of `strip` (the space before a legend line's code, with
// half the line's height above and below it): its blobs of ink that reach into the line's own
// band, less specks under `speck` pixels, grouped while they lie within `gap` pixels of each
// other across. Empty when there is none.
InkBox glyphBeforeCode(const InkMask &strip, int speck, int gap);

// One connected blob of ink on a page: its box, the share of the box it fills, and whether it
// is a rectangle's frame (its ink along the box's edges, all round).
struct InkBlob
{
    InkBox box;
    double fill = 0;
    bool frame = false;
};

// The colour swatches of a legend that prints one beside each code: the solid or framed,
// roughly square blobs that stand one above the other in one column on at least kMinSwatches
// lines, of about one size (a pale swatch shows as its frame only), and any other blob of that
// size in that column. None when there is no such column: a legend's solid symbols (■) stand
// on a few lines only. Pure.
std::vector<InkBox> swatchColumn(const std::vector<InkBlob> &blobs);
inline constexpr int kMinSwatches = 4;

// Whether a letter read alone fits the height of its ink, as a fraction of the height of the
// code beside it: c o p s u v w x z look like their capitals but for size, and a capital read
// alone often comes back as the small letter. A small one fits only when clearly shorter than
// the code's digits (a p, reaching below them, never does), a capital only when about as tall.
// Any other character fits.
bool letterCaseFits(char letter, double heightToCode);

// Whether the OCR engine's reading `letter` is what it makes of the shape `character` (O for
// ●, A for ▲, V for ▼), so that it says nothing against the shape.
bool shapeLookAlike(const std::string &character, char letter);

struct ShapeReading
{
    std::string character; // the best template's, UTF-8
    double score = 0;      // its overlap with the glyph, 0..1
    double runnerUp = 0;   // the next template's
};

// How much a glyph looks like each solid shape legends print (▲ ▼ ● ■ ♦ ★ ♥ ♣ ♠), by a template
// match: the glyph's ink box and each template's are brought to one small square and their
// overlap (intersection over union) compared. Letters and digits match none of them well.
class ShapeTemplates
{
public:
    static constexpr int kSide = 32;
    // a shape read this well, and this much better than the next, is sure
    static constexpr double kSure = 0.75;
    static constexpr double kMargin = 0.05;
    // below this the glyph is no shape at all
    static constexpr double kLikely = 0.7;
    // a ■ matches whatever fills its box, so it must fill nearly all of it
    static constexpr double kSureSquare = 0.9;

    // The score a reading of `character` must reach to be sure.
    static double sureScore(const std::string &character);

    ShapeTemplates();

    // No shape (score 0) for a glyph much higher than wide or wider than high.
    ShapeReading read(const InkMask &mask, const InkBox &glyph) const;

private:
    struct Template
    {
        std::string character;
        std::vector<std::uint8_t> cells; // kSide × kSide
    };

    std::vector<Template> m_templates;
};

} // namespace dazz::backend
