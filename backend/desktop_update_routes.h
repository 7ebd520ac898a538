#pragma once

namespace dazz::backend {

class BackendContext;

// The desktop update feed, from the data folder's desktop-updates/windows/ folder:
// - GET /api/desktop-updates/windows/ answers the release manifest {"version", "packageUrl",
//   "size", "sha256"} built from manifest.json there ({"version", "package": <file name>},
//   with optional "size" and "sha256" that replace the package's own, to offer a broken
//   release). Without a manifest.json it answers {} (no update); a manifest that is not one
//   answers 500.
// - GET /api/desktop-updates/windows/packages/<file name> serves that file of the folder.
// - GET /api/desktop-updates/windows/policy?version=<v> answers {"update": <urgency>} from
//   policy.json there ({"default": …, "versions": {<v>: …}}; "none" without it). The
//   X-DazzLoom-Install and X-DazzLoom-Uid headers are recorded in
//   desktop_update_policy_requests for tests and trusted for nothing.
void registerDesktopUpdateRoutes(BackendContext &context);

} // namespace dazz::backend
