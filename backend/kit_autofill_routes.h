#pragma once

#include <cstddef>

namespace dazz::backend {

class BackendContext;

// The shop-page reader, a local stand-in for the maker's service. It fetches nothing itself:
// it plans the pages the client fetches and reads what the client sends back.
// - POST /api/kit-autofill (bearer) {"url", "source", "platform", "version"}: 401 without a
//   valid token; 400 for other keys or types; 400 "not_a_link" when the text holds no link or
//   one to an IP address, "localhost" or a private name (loopback allowed with
//   --shop-loopback, for tests); 429 past the daily limit of the account. Otherwise a plan of
//   the one page (at most 2 MiB): {"lookupId", "url", "status": "fetch", "plan"}.
// - POST /api/kit-autofill/parse (bearer, at most 8 MiB) {"lookupId", "url", "responses"}:
//   404 for an unknown look-up or one of another account. Reads the newest page that came
//   back as HTML or XHTML (KitPageReading); a page that names its canonical https link on the
//   same site gets one more pass for it. Answers {"lookupId", "url", "status": "done",
//   "result"}; anything unreadable is the result kind "unread".
// - POST /api/kit-autofill/<lookupId>/outcome (bearer) {"result", "fields", "version"}: 200
//   once; 400 for a bad body, 404 for an unknown look-up, 409 for a second report.
// Look-ups are kept in memory while the server runs.
void registerKitAutofillRoutes(BackendContext &context);

// Look-ups allowed per account and day (--autofill-limit; 100 unless set).
void setKitAutofillDailyLimit(BackendContext &context, int limit);
// Lets links to 127.0.0.1 and "localhost" through (--shop-loopback), so tests can serve shops.
void setKitAutofillShopLoopback(BackendContext &context, bool allowed);

inline constexpr std::size_t kKitAutofillParseMaxBytes = std::size_t{8} * 1024 * 1024;
inline constexpr int kKitAutofillDefaultDailyLimit = 100;
inline constexpr long long kKitAutofillPageMaxBytes = 2LL * 1024 * 1024;

} // namespace dazz::backend
