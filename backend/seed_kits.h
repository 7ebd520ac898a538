#pragma once

#include <string>

namespace dazz::backend {

class Storage;

// Gives the account with `email` `count` varied kits (names, statuses, drill types, sizes,
// colours, logged time), as if its app had uploaded them, so a developer can try the kit
// pages with a large collection. Throws std::runtime_error when no such account exists.
void seedKits(Storage &storage, const std::string &email, int count);

} // namespace dazz::backend
