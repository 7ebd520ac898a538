#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace dazz::backend {

// What one shop page says about a kit, as the autofill answer's "result" object, and the
// page's canonical https address on the same site when it names one.
struct KitPageReading
{
    nlohmann::ordered_json result;
    std::optional<std::string> canonical;
};

// Reads an HTML or XHTML page (parsed with Gumbo): schema.org Product or ProductGroup JSON-LD
// (variants become versions), else OpenGraph, else microdata; size, shape, coverage, colours
// and drills from the product's properties and text. A kit-like product gives "kit", another
// product "not_a_kit", a shop's own page "shop_page", anything else "unread". `pageUrl` is the
// address the page came from; links are made absolute against it and kept only when https.
// A page over the reader's budget (deep or wide markup, very many elements, more than two
// seconds of work) gets "not_a_kit".
KitPageReading readKitPage(const std::string &html, const std::string &pageUrl);

} // namespace dazz::backend
