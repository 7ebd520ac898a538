#include "utils/bounded_json.h"

namespace dazz {
namespace {

struct TooDeep
{
    std::size_t depth;
};

} // namespace

nlohmann::ordered_json
parseBoundedJson(std::string_view text, std::size_t maxBytes, std::string_view what)
{
    using Json = nlohmann::ordered_json;
    if (text.size() > maxBytes) {
        throw JsonParseError(std::string(what) + " is too large: " + std::to_string(text.size())
                             + " bytes, at most " + std::to_string(maxBytes));
    }
    // the callback sees each container as it opens, before anything below it is built
    const Json::parser_callback_t limitDepth =
        [](int depth, Json::parse_event_t event, Json &) -> bool {
        if ((event == Json::parse_event_t::object_start
             || event == Json::parse_event_t::array_start)
            && depth >= kMaxJsonDepth)
            throw TooDeep{static_cast<std::size_t>(depth)};
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limitDepth, true, false);
    } catch (const TooDeep &) {
        throw JsonParseError(std::string(what) + " is nested deeper than "
                             + std::to_string(kMaxJsonDepth) + " levels");
    } catch (const Json::parse_error &e) {
        // e.what() quotes the text last read; the byte offset says enough
        throw JsonParseError(std::string(what) + " is not valid JSON (at byte "
                             + std::to_string(e.byte) + ")");
    } catch (const Json::exception &e) {
        // an overflowing number (1e400) is an out_of_range, not a parse_error; the id says
        // which without quoting the text
        throw JsonParseError(std::string(what) + " is not valid JSON (error " + std::to_string(e.id)
                             + ")");
    }
}

nlohmann::ordered_json parseBoundedJsonOrDiscarded(std::string_view text,
                                                   std::size_t maxBytes,
                                                   std::string_view what,
                                                   std::string *error)
{
    try {
        return parseBoundedJson(text, maxBytes, what);
    } catch (const JsonParseError &e) {
        if (error)
            *error = e.what();
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    }
}

} // namespace dazz
