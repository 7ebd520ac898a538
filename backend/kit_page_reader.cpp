#include "kit_page_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include <gumbo.h>

#include <QRegularExpression>
#include <QString>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace dazz::backend {
namespace {

using Json = nlohmann::ordered_json;

// A JSON-LD script is small; a page that embeds more is not read further.
constexpr std::size_t kMaxJsonLdBytes = 1024 * 1024;

struct Microdata
{
    bool found = false;
    std::string name;
    std::string image;
    std::string price;
    std::string currency;
    std::string description;
};

struct Page
{
    std::vector<std::string> jsonLd;
    std::map<std::string, std::string> meta; // property or name, lower case → first content
    std::string canonical;
    std::string text;
    Microdata product;
};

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

void appendText(const GumboNode *node, std::string &into)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
        into += node->v.text.text;
        into += ' ';
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT || skipsText(node->v.element.tag))
        return;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        appendText(static_cast<const GumboNode *>(children.data[i]), into);
}

std::string textOf(const GumboNode *node)
{
    std::string text;
    appendText(node, text);
    return QString::fromStdString(text).simplified().toStdString();
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void readMicrodata(const GumboElement &element, const GumboNode *node, Microdata &product)
{
    const char *prop = attribute(element, "itemprop");
    if (!prop)
        return;
    const char *content = attribute(element, "content");
    const std::string value = content ? std::string(content) : textOf(node);
    const std::string name = prop;
    if (name == "name" && product.name.empty()) {
        product.name = value;
    } else if (name == "image" && product.image.empty()) {
        for (const char *key : {"src", "content", "href"}) {
            if (const char *link = attribute(element, key)) {
                product.image = link;
                break;
            }
        }
    } else if (name == "price" && product.price.empty()) {
        product.price = value;
    } else if (name == "priceCurrency" && product.currency.empty()) {
        product.currency = value;
    } else if (name == "description" && product.description.empty()) {
        product.description = value;
    }
}

void walk(const GumboNode *node, Page &page, bool inProduct)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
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
    if (product && !page.product.found) {
        page.product.found = true;
        inProduct = true;
    }
    if (inProduct)
        readMicrodata(element, node, page.product);
    for (unsigned i = 0; i < element.children.length; ++i)
        walk(static_cast<const GumboNode *>(element.children.data[i]), page, inProduct);
}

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
    const Json &image = found->is_array() && !found->empty() ? (*found)[0] : *found;
    if (image.is_string())
        return image.get<std::string>();
    if (image.is_object())
        return stringOf(image, "url");
    return {};
}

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
void readFacts(const QString &text, Json &fields)
{
    static const QRegularExpression size(
        uR"((\d+(?:[.,]\d+)?)\s*(?:cm|in)?\s*[x×*]\s*(\d+(?:[.,]\d+)?)\s*(cm|mm|inches|inch|in|"))"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (const auto match = size.match(text); match.hasMatch() && !fields.contains("size")) {
        double width = match.captured(1).replace(u',', u'.').toDouble();
        double height = match.captured(2).replace(u',', u'.').toDouble();
        const QString unit = match.captured(3).toLower();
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
    static const QRegularExpression drills(
        uR"((\d{1,3}(?:[.,  ]\d{3})+|\d+)\s*(?:drills|diamonds|steine)\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (const auto match = drills.match(text); match.hasMatch() && !fields.contains("drills")) {
        QString digits = match.captured(1);
        digits.remove(QRegularExpression(u"[^0-9]"_s));
        fields["drills"] = digits.toLongLong();
    }
}

bool kitLike(const QString &text)
{
    static const QRegularExpression words(
        uR"(diamond\s*(painting|art|dotz?|mosaic)|diamant|\bdrills?\b|\b5d\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return words.match(text).hasMatch();
}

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
            const std::string text = value == property.end() ? std::string()
                                     : value->is_string()    ? value->get<std::string>()
                                                             : value->dump();
            facts += u' ' + QString::fromStdString(name) + u": "_s + QString::fromStdString(text);
            if (lower(name).find("artist") != std::string::npos)
                product.artist = text;
        }
    }
    product.facts = facts;
    if (const auto offers = object.find("offers"); offers != object.end()) {
        const Json &offer = offers->is_array() && !offers->empty() ? (*offers)[0] : *offers;
        if (offer.is_object()) {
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
    if (product.price && !product.currency.empty())
        fields["price"] = {{"amount", *product.price}, {"currency", product.currency}};
    if (const std::string cover = httpsLink(product.image, base); !cover.empty())
        fields["coverUrl"] = cover;
    return fields;
}

std::string metaOf(const Page &page, const char *key)
{
    const auto found = page.meta.find(key);
    return found == page.meta.end() ? std::string() : found->second;
}

// The offer the page shows outside its JSON-LD: OpenGraph's, else microdata's.
std::pair<std::optional<double>, std::string> pageOffer(const Page &page)
{
    for (const char *prefix : {"product:price:", "og:price:"}) {
        const std::string amount = metaOf(page, (std::string(prefix) + "amount").c_str());
        if (const auto price = numberOf(Json(amount)); !amount.empty() && price)
            return {price, metaOf(page, (std::string(prefix) + "currency").c_str())};
    }
    if (page.product.found) {
        if (const auto price = numberOf(Json(page.product.price)); price)
            return {price, page.product.currency};
    }
    return {};
}

} // namespace

KitPageReading readKitPage(const std::string &html, const std::string &pageUrl)
{
    const QUrl base(QString::fromStdString(pageUrl));
    Page page;
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    walk(output->root, page, false);
    page.text = textOf(output->root);
    gumbo_destroy_output(&kGumboDefaultOptions, output);

    std::string host = base.host().toStdString();
    if (host.starts_with("www."))
        host = host.substr(4);
    const std::string siteName = metaOf(page, "og:site_name");

    KitPageReading reading;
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
        const Json parsed = Json::parse(script, nullptr, false);
        if (parsed.is_discarded())
            continue;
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
                    product->facts += u' ' + one.facts;
                }
            }
            // a group without an offer of its own costs what the page shows (the variant
            // chosen on it), and only failing that what its first variant costs
            if (!product->price) {
                if (const auto [price, currency] = pageOffer(page); price) {
                    product->price = price;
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
        micro.name = page.product.name;
        micro.image = page.product.image;
        micro.price = numberOf(Json(page.product.price));
        micro.currency = page.product.currency;
        micro.facts = QString::fromStdString(micro.name + " " + page.product.description);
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
        const bool kit = kitLike(product->facts) || kitLike(QString::fromStdString(page.text));
        result = {{"kind", kit ? "kit" : "not_a_kit"},
                  {"shopName", shop},
                  {"fields", fields},
                  {"versions", kit ? versions : Json::array()}};
        if (kit)
            reading.canonical.reset(); // read: no second pass
        return reading;
    }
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

} // namespace dazz::backend
