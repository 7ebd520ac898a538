#pragma once

#include <nlohmann/json_fwd.hpp>

namespace dazz {

class SqlRow;
class SqlValue;

// A value as JSON: integers and reals as numbers, text as a string, NULL and blobs as null.
nlohmann::ordered_json sqlValueJson(const SqlValue &value);
// A row as an object of its columns, in column order.
nlohmann::ordered_json sqlRowJson(const SqlRow &row);

} // namespace dazz
