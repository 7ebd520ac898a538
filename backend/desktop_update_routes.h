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
void registerDesktopUpdateRoutes(BackendContext &context);

} // namespace dazz::backend
