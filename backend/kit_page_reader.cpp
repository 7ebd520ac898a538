/*
 * Turns the HTML of a shop page into a JSON reading: a kit, a product that is no kit, a shop page
 * or an unread page, with the fields found. readKitPage starts a time budget and calls readWithin,
 * which estimates the parsing cost on the raw text, has Gumbo build the tree, and walks it to copy
 * scripts, meta values, the canonical link and microdata into a Page. The product then comes from
 * the first source that has one: JSON-LD, then OpenGraph, then microdata. Patterns over the
 * product's text add size, shape, coverage, colours and drills. Going over a budget throws
 * OverBudget, which readKitPage turns into a plain answer.
 */
#include "kit_page_reader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include "utils/bounded_json.h"

using namespace Qt::StringLiterals;

namespace dazz::backend {
namespace {

using Json = nlohmann::ordered_json;

// A JSON-LD script is small; a page that embeds more is not read further.
constexpr std::size_t kMaxJsonLdBytes = 1024 * 1024;

// What one page may cost before it is answered as not a kit page. Gumbo's tree building
// slows down far faster than its input grows on deep nesting (5,000 open <div>s take tens of
// seconds, 500 nested tables over a second), on wide tags and on very many elements, so
// those are counted on the raw text before it runs. Shop pages stay far below each.
constexpr std::size_t kMaxPageElements = 50000;
// Applied twice: to the nesting estimated on the raw text before parsing, and to the real tree in
// walk, because the parser can build something the estimate did not foresee.
constexpr int kMaxPageDepth = 512;
constexpr int kMaxTableDepth = 64;
constexpr std::size_t kMaxTagAttributes = 256;
constexpr std::chrono::milliseconds kPageTimeBudget{2000};
// The product's own text that the size and colour patterns look through.
constexpr qsizetype kMaxFactsChars = 64 * 1024;

using Clock = std::chrono::steady_clock;

// Thrown inside the reader when a page goes over its budget.
struct OverBudget
{};

// The time limit of one page, passed by reference through every step so that they all draw on the
// same end time. It cannot interrupt anything: a step is stopped only where it calls check or
// checkNow.
class Deadline
{
public:
    // Fixes the end time at construction, so whatever runs before the first check already uses up
    // the budget. The steady clock keeps changes of the system time from shortening or stretching
    // it.
    explicit Deadline(Clock::duration budget)
        : m_end(Clock::now() + budget)
    {}

    // cheap enough to call per node: looks at the clock every 1,024 calls
    void check()
    {
        // The first 1,023 calls never look at the clock, so a short loop can end without a test;
        // checkNow is there for places where one step may already have taken long.
        if (++m_calls % 1024 == 0 && Clock::now() > m_end)
            throw OverBudget{};
    }

    void checkNow() const
    {
        if (Clock::now() > m_end)
            throw OverBudget{};
    }

private:
    Clock::time_point m_end;
    std::size_t m_calls = 0;
};

// Properties of the first schema.org product marked up in the page's attributes. An unset optional
// means the property was not met yet, while an empty string means it was met and holds nothing,
// which still blocks later ones.
struct Microdata
{
    bool found = false;
    // the first of each property counts, even when empty
    std::optional<std::string> name;
    std::optional<std::string> image;
    std::optional<std::string> price;
    std::optional<std::string> currency;
    std::optional<std::string> description;
};

// What walk and textOf take out of the Gumbo tree. All of it is copied into strings, so a Page
// stays valid after the tree is destroyed.
struct Page
{
    std::vector<std::string> jsonLd;
    // Filled with emplace, which leaves an existing key alone; that is what makes the first value
    // win.
    std::map<std::string, std::string> meta; // property or name, lower case → first content
    std::string canonical;
    std::string text;
    Microdata product;
};

// Null when the attribute is absent, which differs from an attribute that is present but empty.
// The pointer belongs to the parse tree and must not outlive it.
const char *attribute(const GumboElement &element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
    return found ? found->value : nullptr;
}

bool skipsText(GumboTag tag)
{
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_NOSCRIPT
           || tag == GUMBO_TAG_TEMPLATE;
}

// Pushes an element's children so that they come off the stack in document order.
template <typename Step, typename Make>
void pushChildren(const GumboElement &element, std::vector<Step> &stack, Make make)
{
    // Pushed last to first: children A, B, C go on as C, B, A, so A is popped first. The index is
    // unsigned, so the loop counts down from length and uses i - 1; testing i >= 0 would never
    // end.
    for (unsigned i = element.children.length; i > 0; --i)
        stack.push_back(make(static_cast<const GumboNode *>(element.children.data[i - 1])));
}

// Iterative: a page's tree may be far deeper than the stack allows recursion.
std::string textOf(const GumboNode *root, Deadline &deadline)
{
    std::string text;
    std::vector<const GumboNode *> stack{root};
    while (!stack.empty()) {
        deadline.check();
        const GumboNode *node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
            text += node->v.text.text;
            // A space after every text node keeps words of neighbouring elements apart: two table
            // cells "30" and "cm" give "30 cm", not "30cm". simplified() below folds the surplus
            // spaces into one.
            text += ' ';
        } else if (node->type == GUMBO_NODE_ELEMENT && !skipsText(node->v.element.tag)) {
            pushChildren(node->v.element, stack, [](const GumboNode *child) { return child; });
        }
    }
    return QString::fromStdString(text).simplified().toStdString();
}

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, which the bytes of UTF-8 text can be where
    // char is signed; hence the cast to unsigned char.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Stores the element's itemprop in `product` if that property is still unset. The caller must make
// sure that the element lies inside the product's scope; nothing here checks it.
void readMicrodata(const GumboElement &element,
                   const GumboNode *node,
                   Microdata &product,
                   Deadline &deadline)
{
    const char *prop = attribute(element, "itemprop");
    if (!prop)
        return;
    const std::string name = prop;
    // the text is taken once per property: nested properties would read it again per level
    const auto value = [&] {
        // A content attribute wins over the visible text, since it holds the machine-readable
        // form: a price shown as "12,99 €" may carry content "12.99", which numberOf can parse and
        // the shown text not.
        const char *content = attribute(element, "content");
        return content ? std::string(content) : textOf(node, deadline);
    };
    if (name == "name" && !product.name) {
        product.name = value();
    } else if (name == "image" && !product.image) {
        // Set to an empty string before the attributes are tried, so that an image property
        // without any link still counts as the first one and later images are ignored.
        product.image.emplace();
        for (const char *key : {"src", "content", "href"}) {
            if (const char *link = attribute(element, key)) {
                product.image = link;
                break;
            }
        }
    } else if (name == "price" && !product.price) {
        product.price = value();
    } else if (name == "priceCurrency" && !product.currency) {
        product.currency = value();
    } else if (name == "description" && !product.description) {
        product.description = value();
    }
}

// One node waiting on walk's stack. inProduct travels with the step rather than in a shared flag,
// so it holds for the product's descendants and ends by itself when the walk goes on to a sibling.
struct WalkStep
{
    const GumboNode *node;
    int depth;
    bool inProduct;
};

// Handles one element and queues its children. Scripts return early, so their content is neither
// walked nor read as microdata; other elements go on to the microdata check, meta and link
// included, as properties are often given on those.
void walkElement(const WalkStep &step, Page &page, Deadline &deadline, std::vector<WalkStep> &stack)
{
    const GumboNode *node = step.node;
    bool inProduct = step.inProduct;
    const GumboElement &element = node->v.element;
    if (element.tag == GUMBO_TAG_SCRIPT) {
        const char *type = attribute(element, "type");
        if (type && lower(type) == "application/ld+json" && element.children.length > 0) {
            const auto *child = static_cast<const GumboNode *>(element.children.data[0]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA)
                page.jsonLd.emplace_back(child->v.text.text);
        }
        return;
    }
    if (element.tag == GUMBO_TAG_META) {
        const char *key = attribute(element, "property");
        // OpenGraph tags use "property" and ordinary ones "name"; both end up in one map, with
        // "property" preferred when a tag has both.
        if (!key)
            key = attribute(element, "name");
        const char *content = attribute(element, "content");
        if (key && content)
            page.meta.emplace(lower(key), content);
    }
    if (element.tag == GUMBO_TAG_LINK && page.canonical.empty()) {
        const char *rel = attribute(element, "rel");
        const char *href = attribute(element, "href");
        if (rel && href && lower(rel) == "canonical")
            page.canonical = href;
    }
    const char *itemtype = attribute(element, "itemtype");
    const bool product = itemtype && attribute(element, "itemscope")
                         && std::string(itemtype).find("schema.org/Product") != std::string::npos;
    // Only the first product scope is opened, so a list of related products further down the page
    // adds nothing. A product nested inside the first one inherits inProduct, but can fill just
    // the properties still unset.
    if (product && !page.product.found) {
        page.product.found = true;
        inProduct = true;
    }
    if (inProduct)
        readMicrodata(element, node, page.product, deadline);
    pushChildren(element, stack, [&](const GumboNode *child) {
        return WalkStep{child, step.depth + 1, inProduct};
    });
}

// Iterative, in document order (the first meta, link and property win); a tree deeper than
// kMaxPageDepth is over the page's budget.
void walk(const GumboNode *root, Page &page, Deadline &deadline)
{
    std::vector<WalkStep> stack{{root, 0, false}};
    while (!stack.empty()) {
        deadline.check();
        const WalkStep step = stack.back();
        stack.pop_back();
        // Text and other nodes have no attributes or children of interest here; their content is
        // collected separately by textOf.
        if (step.node->type != GUMBO_NODE_ELEMENT)
            continue;
        if (step.depth > kMaxPageDepth)
            throw OverBudget{};
        walkElement(step, page, deadline, stack);
    }
}

// Elements that have no content and no end tag, so they never add to the nesting. The name must be
// in lower case already.
bool isVoidTag(std::string_view tag)
{
    static const std::set<std::string_view> kVoid{"area",
                                                  "base",
                                                  "br",
                                                  "col",
                                                  "embed",
                                                  "hr",
                                                  "img",
                                                  "input",
                                                  "keygen",
                                                  "link",
                                                  "meta",
                                                  "param",
                                                  "source",
                                                  "track",
                                                  "wbr"};
    return kVoid.contains(tag);
}

// Elements that a sibling of their kind closes: they never nest by being left open.
bool closesItself(std::string_view tag)
{
    // Counting these as nesting would refuse ordinary pages: a list of 600 items written without
    // end tags would look 600 levels deep, though each li closes the one before it.
    static const std::set<std::string_view> kSelfClosing{
        "p",     "li",    "dt",       "dd", "option", "optgroup", "tr", "td",   "th",   "thead",
        "tbody", "tfoot", "colgroup", "rb", "rt",     "rtc",      "rp", "html", "head", "body"};
    return kSelfClosing.contains(tag);
}

// Elements whose content the parser takes as text up to their end tag, so that a '<' in there
// opens nothing.
bool isRawText(std::string_view tag)
{
    return tag == "script" || tag == "style" || tag == "textarea" || tag == "title" || tag == "xmp"
           || tag == "iframe" || tag == "noembed" || tag == "noframes";
}

bool isTagNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == ':' || c == '_';
}

// Counts elements, attributes of one tag and open nesting on the raw text, roughly as the
// parser will see them (a close guess, never much below), so that a page that would cost the
// tree builder minutes is refused in a single linear pass.
bool withinParseBudget(const std::string &html)
{
    // A lower-case copy, so that tag names compare directly. The string_view `tag` below points
    // into it, so it must stay unchanged for the whole scan.
    const std::string text = lower(html);
    const std::size_t size = text.size();
    std::size_t elements = 0;
    int depth = 0;
    int tables = 0;
    int foreign = 0; // inside <svg> or <math>, "/>" does close an element
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        ++at;
        // `at` may equal the size here when the text ends in '<'; compare accepts that position
        // and finds no match.
        if (text.compare(at, 3, "!--") == 0) {
            const std::size_t end = text.find("-->", at + 3);
            // A comment that is never closed swallows the rest of the page, so no further elements
            // can follow and the counts so far decide.
            if (end == std::string::npos)
                break;
            at = end + 3;
            continue;
        }
        const bool closing = at < size && text[at] == '/';
        const std::size_t nameStart = closing ? at + 1 : at;
        // A '<' not followed by a letter, as in "a < b" or "<3", opens no element, and a doctype
        // is passed over the same way. `at` has already moved past the '<', so the search goes on.
        if (nameStart >= size || std::isalpha(static_cast<unsigned char>(text[nameStart])) == 0)
            continue;
        std::size_t nameEnd = nameStart;
        while (nameEnd < size && isTagNameChar(text[nameEnd]))
            ++nameEnd;
        const std::string_view tag(text.data() + nameStart, nameEnd - nameStart);
        // the attributes up to the tag's end, quoted values skipped
        std::size_t attributes = 0;
        bool selfClosing = false;
        // Gap is between attributes, Name inside an attribute's name, Value after '='. An
        // attribute is counted on the step from Gap to Name: in `a b="x > y" c` that happens three
        // times, and the '>' within the quotes does not end the tag.
        enum class In
        {
            Gap,
            Name,
            Value
        } state = In::Gap;
        std::size_t i = nameEnd;
        for (; i < size && text[i] != '>'; ++i) {
            const char c = text[i];
            const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
            // Overwritten at each character looked at, so a slash followed by further attributes
            // is forgotten: `d="x"/` ends as true, `/ d="x"` as false.
            selfClosing = c == '/';
            if (state == In::Value) {
                if (space)
                    continue;
                if (c == '"' || c == '\'') {
                    const std::size_t end = text.find(c, i + 1);
                    // Jumps to the closing quote, and the loop's ++i steps past it. Without a
                    // closing quote, size - 1 makes that step land exactly on size, which ends
                    // both this loop and the scan.
                    i = end == std::string::npos ? size - 1 : end;
                } else {
                    while (i + 1 < size && text[i + 1] != '>'
                           && std::isspace(static_cast<unsigned char>(text[i + 1])) == 0)
                        ++i;
                }
                state = In::Gap;
            } else if (c == '=') {
                state = In::Value;
            } else if (space || c == '/') {
                state = In::Gap;
            } else if (state == In::Gap) {
                state = In::Name;
                ++attributes;
            }
        }
        at = i;
        if (attributes > kMaxTagAttributes)
            return false;
        if (closing) {
            // Counters stop at zero, since stray end tags would otherwise push them below it and
            // let as many later open tags go uncounted.
            if (tag == "svg" || tag == "math")
                foreign = std::max(0, foreign - 1);
            if (tag == "table")
                tables = std::max(0, tables - 1);
            // Void and self-closing kinds did not raise the depth when they opened, so their end
            // tags must not lower it.
            if (!isVoidTag(tag) && !closesItself(tag))
                depth = std::max(0, depth - 1);
            continue;
        }
        if (++elements > kMaxPageElements)
            return false;
        if (isRawText(tag)) {
            // Goes straight to the end tag, so markup inside a script's strings is not counted as
            // elements. Without an end tag the rest of the page is raw text and the scan ends.
            const std::size_t end = text.find("</" + std::string(tag), at);
            at = end == std::string::npos ? size : end;
            continue;
        }
        if (tag == "svg" || tag == "math")
            ++foreign;
        // The increment comes last in the condition, so it runs for tables alone: 64 open tables
        // pass, the 65th is refused. The depth test below counts in the same way.
        if (tag == "table" && ++tables > kMaxTableDepth)
            return false;
        // outside foreign content the parser ignores "/>" on a normal element: it stays open
        if (!isVoidTag(tag) && !closesItself(tag) && !(selfClosing && foreign > 0)
            && ++depth > kMaxPageDepth)
            return false;
    }
    return true;
}

// Accepts the bare name, a URL ending in it and a prefixed form: "Product", ".../Product" and
// "schema:Product" all match "Product". Requiring the separator keeps out longer names such as
// "IndividualProduct". "@type" may also be a list, where one match is enough.
bool hasType(const Json &object, const char *type)
{
    const auto found = object.find("@type");
    if (found == object.end())
        return false;
    const auto matches = [type](const Json &value) {
        if (!value.is_string())
            return false;
        const std::string text = value.get<std::string>();
        return text == type
               || (text.size() > std::strlen(type) + 1 && text.ends_with(std::string("/") + type))
               || text.ends_with(std::string(":") + type);
    };
    if (found->is_array())
        return std::any_of(found->begin(), found->end(), matches);
    return matches(*found);
}

// The first object of that type anywhere in the value, "@graph" lists included.
const Json *findTyped(const Json &value, const char *type)
{
    // An object is tested before its children, and ordered_json keeps the order of the script, so
    // the result is the outermost match on the first path that has one. The pointer refers into
    // `value`, which must outlive it.
    if (value.is_object()) {
        if (hasType(value, type))
            return &value;
        for (const auto &[key, child] : value.items()) {
            if (const Json *found = findTyped(child, type))
                return found;
        }
    } else if (value.is_array()) {
        for (const Json &child : value) {
            if (const Json *found = findTyped(child, type))
                return found;
        }
    }
    return nullptr;
}

// A string as it is, or the name of a nested object, since JSON-LD allows both: a seller given as
// "Shop" or as an object whose name is "Shop" gives "Shop". Anything else, numbers included, gives
// an empty string.
std::string stringOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_object())
        return stringOf(*found, "name");
    return {};
}

std::string imageOf(const Json &object)
{
    const auto found = object.find("image");
    if (found == object.end())
        return {};
    // The first picture of a list counts. An empty list is kept as it is, since [0] on it would be
    // out of range, and falls through both type tests to the empty result.
    const Json &image = found->is_array() && !found->empty() ? (*found)[0] : *found;
    if (image.is_string())
        return image.get<std::string>();
    if (image.is_object())
        return stringOf(image, "url");
    return {};
}

// A number, or a text that is a number as a whole: "12,99" becomes 12.99, while "12.99 EUR" or an
// empty text gives none. Callers wrap plain strings in Json to use the same rule.
std::optional<double> numberOf(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double number = QString::fromStdString(value.get<std::string>())
                                  .trimmed()
                                  .replace(u',', u'.')
                                  .toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

double rounded(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

// Size, shape, coverage, colours and drills said in so many words.
void readFacts(const QString &allText, Json &fields)
{
    // a backtracking pattern over a megabyte of digits would take minutes
    const QString text = allText.left(kMaxFactsChars);
    // Needs a unit after the second number, so "2 x 3" alone is no size; a unit after the first is
    // allowed but not used. The first match in the text wins.
    static const QRegularExpression size(
        uR"((\d+(?:[.,]\d+)?)\s*(?:cm|in)?\s*[x×*]\s*(\d+(?:[.,]\d+)?)\s*(cm|mm|inches|inch|in|"))"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (const auto match = size.match(text); match.hasMatch() && !fields.contains("size")) {
        double width = match.captured(1).replace(u',', u'.').toDouble();
        double height = match.captured(2).replace(u',', u'.').toDouble();
        const QString unit = match.captured(3).toLower();
        // Brought to centimetres first, so that mm and cm share one branch: 300 x 400 mm becomes
        // 30 x 40 cm, and that 11.8 x 15.7 in. The unit given on the page keeps its value
        // unrounded; the converted one gets one decimal.
        if (unit == u"mm"_s) {
            width /= 10;
            height /= 10;
        }
        Json cm;
        Json in;
        if (unit == u"cm"_s || unit == u"mm"_s) {
            cm = {{"width", width}, {"height", height}};
            in = {{"width", rounded(width / 2.54, 1)}, {"height", rounded(height / 2.54, 1)}};
        } else {
            in = {{"width", width}, {"height", height}};
            cm = {{"width", rounded(width * 2.54, 1)}, {"height", rounded(height * 2.54, 1)}};
        }
        fields["size"] = {{"cm", cm}, {"in", in}};
    }
    static const QRegularExpression shape(uR"(\b(round|square|runde?n?|eckige?n?)\b)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    if (const auto match = shape.match(text); match.hasMatch() && !fields.contains("shape")) {
        const QString word = match.captured(1).toLower();
        // The pattern lets through "round", "square" and the German forms of "rund" and "eckig",
        // so the first letter is enough to tell the two shapes apart.
        fields["shape"] = word.startsWith(u"r"_s) ? "round" : "square";
    }
    static const QRegularExpression coverage(uR"(\b(full|partial)\s*(drill|coverage)?)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    if (const auto match = coverage.match(text); match.hasMatch() && !fields.contains("coverage"))
        fields["coverage"] = match.captured(1).toLower().toStdString();
    static const QRegularExpression colors(uR"((\d+)\s*(?:colou?rs|farben)\b)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto match = colors.match(text); match.hasMatch() && !fields.contains("colors"))
        fields["colors"] = match.captured(1).toInt();
    // The alternative with thousands separators comes first, so "12,500 drills" is taken whole and
    // gives 12500 once the separators are removed; plain digits alone would match just the "500".
    static const QRegularExpression drills(
        uR"((\d{1,3}(?:[.,  ]\d{3})+|\d+)\s*(?:drills|diamonds|steine)\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (const auto match = drills.match(text); match.hasMatch() && !fields.contains("drills")) {
        QString digits = match.captured(1);
        digits.remove(QRegularExpression(u"[^0-9]"_s));
        fields["drills"] = digits.toLongLong();
    }
}

// Tells whether a text speaks of diamond painting at all. One hit is enough, and "diamant" also
// matches inside longer words such as "Diamantbild".
bool kitLike(const QString &text)
{
    static const QRegularExpression words(
        uR"(diamond\s*(painting|art|dotz?|mosaic)|diamant|\bdrills?\b|\b5d\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return words.match(text).hasMatch();
}

// The link made absolute against the page's address, or empty unless the result is https. A path
// such as "/img/a.jpg" takes the page's scheme and host, so it is kept only when the page itself
// is https.
std::string httpsLink(const std::string &link, const QUrl &base)
{
    if (link.empty())
        return {};
    const QUrl resolved = base.resolved(QUrl(QString::fromStdString(link).trimmed()));
    return resolved.scheme() == u"https"_s ? resolved.toString().toStdString() : std::string();
}

// The product's own fields, from its JSON-LD object.
struct Product
{
    std::string name;
    std::string image;
    std::optional<double> price;
    std::string currency;
    std::string seller;
    std::string artist;
    QString facts; // name, description and properties
};

// Works for a product, a group and a variant alike, because all of them are read by the same keys.
// Whatever is missing stays empty, and fieldsOf leaves it out.
Product productOf(const Json &object)
{
    Product product;
    product.name = stringOf(object, "name");
    product.image = imageOf(object);
    QString facts = QString::fromStdString(product.name + " " + stringOf(object, "description"));
    if (const auto properties = object.find("additionalProperty");
        properties != object.end() && properties->is_array()) {
        for (const Json &property : *properties) {
            if (!property.is_object())
                continue;
            const std::string name = stringOf(property, "name");
            const auto value = property.find("value");
            // Strings are taken as they are, because dump would put them in quotes; numbers and
            // other values go through dump, so 30 becomes "30".
            const std::string text = value == property.end() ? std::string()
                                     : value->is_string()    ? value->get<std::string>()
                                                             : value->dump();
            // Added as "name: value" after name and description. readFacts takes the first match,
            // so what the name says wins over the description, and that over the properties.
            facts += u' ' + QString::fromStdString(name) + u": "_s + QString::fromStdString(text);
            if (lower(name).find("artist") != std::string::npos)
                product.artist = text;
        }
    }
    product.facts = facts;
    if (const auto offers = object.find("offers"); offers != object.end()) {
        const Json &offer = offers->is_array() && !offers->empty() ? (*offers)[0] : *offers;
        if (offer.is_object()) {
            // lowPrice, which offers with a price range carry, is tried when "price" is missing or
            // is no number.
            for (const char *key : {"price", "lowPrice"}) {
                if (const auto found = offer.find(key); found != offer.end() && !product.price)
                    product.price = numberOf(*found);
            }
            product.currency = stringOf(offer, "priceCurrency");
            product.seller = stringOf(offer, "seller");
        }
    }
    return product;
}

Json fieldsOf(const Product &product, const QUrl &base)
{
    Json fields = Json::object();
    if (!product.name.empty())
        fields["name"] = product.name;
    if (!product.artist.empty())
        fields["artist"] = product.artist;
    readFacts(product.facts, fields);
    // An amount without a currency is left out, since it could not be compared or shown correctly.
    if (product.price && !product.currency.empty())
        fields["price"] = {{"amount", *product.price}, {"currency", product.currency}};
    if (const std::string cover = httpsLink(product.image, base); !cover.empty())
        fields["coverUrl"] = cover;
    return fields;
}

// `key` must be in lower case, as walkElement stores the keys that way. A missing tag and one with
// empty content both give an empty string.
std::string metaOf(const Page &page, const char *key)
{
    const auto found = page.meta.find(key);
    return found == page.meta.end() ? std::string() : found->second;
}

// The offer the page shows outside its JSON-LD: OpenGraph's, else microdata's.
std::pair<std::optional<double>, std::string> pageOffer(const Page &page)
{
    // Amount and currency are taken from the same prefix, so that they belong together. The
    // currency may come back empty; the price is what tells the caller whether there is an offer.
    for (const char *prefix : {"product:price:", "og:price:"}) {
        const std::string amount = metaOf(page, (std::string(prefix) + "amount").c_str());
        if (const auto price = numberOf(Json(amount)); !amount.empty() && price)
            return {price, metaOf(page, (std::string(prefix) + "currency").c_str())};
    }
    if (page.product.found) {
        if (const auto price = numberOf(Json(page.product.price.value_or(""))); price)
            return {price, page.product.currency.value_or("")};
    }
    return {};
}

KitPageReading readWithin(const std::string &html, const QUrl &base, Deadline &deadline)
{
    // Must come before the parser, which cannot be interrupted once it runs; the deadline would
    // notice its cost only afterwards.
    if (!withinParseBudget(html))
        throw OverBudget{};
    Page page;
    {
        GumboOutput *output =
            gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
        // Frees the tree also when checkNow, walk or textOf throws OverBudget. The block ends its
        // life before the JSON work begins.
        const std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> owned(
            output, [](GumboOutput *done) { gumbo_destroy_output(&kGumboDefaultOptions, done); });
        deadline.checkNow();
        walk(output->root, page, deadline);
        page.text = textOf(output->root, deadline);
    }

    std::string host = base.host().toStdString();
    if (host.starts_with("www."))
        host = host.substr(4);
    const std::string siteName = metaOf(page, "og:site_name");

    KitPageReading reading;
    // Offered only when it is https, on the same host and different from the page's own address,
    // so a page cannot send the caller to another site or back to itself.
    if (const std::string canonical = httpsLink(page.canonical, base);
        !canonical.empty() && QUrl(QString::fromStdString(canonical)).host() == base.host()
        && canonical != base.toString().toStdString()) {
        reading.canonical = canonical;
    }
    const std::string link = reading.canonical.value_or(base.toString().toStdString());

    std::optional<Product> product;
    Json versions = Json::array();
    for (const std::string &script : page.jsonLd) {
        if (script.size() > kMaxJsonLdBytes)
            continue;
        deadline.checkNow();
        // the bounded reader: JSON-LD nested deeper than any product is refused, not followed
        const Json parsed =
            parseBoundedJsonOrDiscarded(script, kMaxJsonLdBytes, "a JSON-LD script");
        if (parsed.is_discarded())
            continue;
        // Looked for before "Product", because a group's variants are products themselves: a
        // search for "Product" would return the first variant and lose the others.
        if (const Json *group = findTyped(parsed, "ProductGroup")) {
            product = productOf(*group);
            std::optional<Product> firstPriced;
            if (const auto variants = group->find("hasVariant");
                variants != group->end() && variants->is_array()) {
                for (const Json &variant : *variants) {
                    if (!variant.is_object())
                        continue;
                    const Product one = productOf(variant);
                    versions.push_back({{"title", one.name}, {"fields", fieldsOf(one, base)}});
                    if (!firstPriced && one.price)
                        firstPriced = one;
                    // Lets the group use what only its variants say: if the group names no size
                    // and the variants say "30x40cm" and "40x50cm", its size becomes 30 x 40. The
                    // group's own text stands first and so wins.
                    product->facts += u' ' + one.facts;
                }
            }
            // a group without an offer of its own costs what the page shows (the variant
            // chosen on it), and only failing that what its first variant costs
            if (!product->price) {
                if (const auto [price, currency] = pageOffer(page); price) {
                    product->price = price;
                    // The page's price may lack a currency; the first priced variant then supplies
                    // it, as otherwise fieldsOf would drop the price.
                    product->currency =
                        !currency.empty() ? currency : (firstPriced ? firstPriced->currency : "");
                } else if (firstPriced) {
                    product->price = firstPriced->price;
                    product->currency = firstPriced->currency;
                }
            }
            break;
        }
        if (const Json *single = findTyped(parsed, "Product")) {
            product = productOf(*single);
            break;
        }
    }
    // Reached without a product from JSON-LD. A price tag alone is enough, since a shop may give
    // the price but not set the type to "product".
    if (!product
        && (metaOf(page, "og:type") == "product"
            || !metaOf(page, "product:price:amount").empty())) {
        Product og;
        og.name = metaOf(page, "og:title");
        og.image = metaOf(page, "og:image");
        og.price = numberOf(Json(metaOf(page, "product:price:amount")));
        og.currency = metaOf(page, "product:price:currency");
        og.facts = QString::fromStdString(og.name + " " + metaOf(page, "og:description"));
        product = og;
    }
    if (!product && page.product.found) {
        Product micro;
        micro.name = page.product.name.value_or("");
        micro.image = page.product.image.value_or("");
        micro.price = numberOf(Json(page.product.price.value_or("")));
        micro.currency = page.product.currency.value_or("");
        micro.facts =
            QString::fromStdString(micro.name + " " + page.product.description.value_or(""));
        product = micro;
    }

    const std::string shop = !siteName.empty()                     ? siteName
                             : product && !product->seller.empty() ? product->seller
                                                                   : host;
    Json &result = reading.result;
    if (product) {
        Json fields = fieldsOf(*product, base);
        fields["shop"] = shop;
        fields["link"] = link;
        // The page's whole text is searched only if the product's own text gives no hit, so a
        // product with a bare title still counts when the page around it speaks of diamond
        // painting.
        const bool kit = kitLike(product->facts) || kitLike(QString::fromStdString(page.text));
        result = {{"kind", kit ? "kit" : "not_a_kit"},
                  {"shopName", shop},
                  {"fields", fields},
                  {"versions", kit ? versions : Json::array()}};
        // The canonical address is not lost by this: `link` was set from it earlier and is already
        // in the fields.
        if (kit)
            reading.canonical.reset(); // read: no second pass
        return reading;
    }
    // Without a product, the root path or an OpenGraph type of "website" marks the shop's own
    // front page; any other address ends as "unread" below.
    const bool sitePage =
        base.path().isEmpty() || base.path() == u"/"_s || metaOf(page, "og:type") == "website";
    if (sitePage) {
        result = {{"kind", "shop_page"},
                  {"shopName", shop},
                  {"fields", {{"shop", shop}, {"link", link}}},
                  {"versions", Json::array()}};
        return reading;
    }
    result = {{"kind", "unread"}, {"fields", {{"link", link}}}, {"versions", Json::array()}};
    return reading;
}

} // namespace

// The entry point. Nothing is kept between calls apart from constant patterns and tag sets, and
// each call has its own time budget. OverBudget does not leave this function; other exceptions do.
KitPageReading readKitPage(const std::string &html, const std::string &pageUrl)
{
    const QUrl base(QString::fromStdString(pageUrl));
    try {
        Deadline deadline(kPageTimeBudget);
        return readWithin(html, base, deadline);
    } catch (const OverBudget &) {
        // Starts from a fresh reading, so nothing half read gets out: the answer carries only the
        // page's own link, with no canonical address to follow.
        KitPageReading reading;
        reading.result = {{"kind", "not_a_kit"},
                          {"fields", {{"link", base.toString().toStdString()}}},
                          {"versions", Json::array()}};
        return reading;
    }
}

} // namespace dazz::backend
