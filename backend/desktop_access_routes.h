#pragma once

namespace dazz::backend {

class BackendContext;

// The desktop early-access list: GET /api/desktop-access answers {"status": "allowed" |
// "requested" | "none"} for the bearer's account; POST /api/desktop-access/request files a
// request and answers the same. An account is allowed when the backend runs with
// --allow-all-desktop, when its e-mail address was given with --allow-desktop, or when its
// row says so.
void registerDesktopAccessRoutes(BackendContext &context);

} // namespace dazz::backend
