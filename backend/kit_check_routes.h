#pragma once

#include <chrono>
#include <cstddef>

namespace dazz::backend {

class BackendContext;

// The kit matcher, a local stand-in for the maker's service:
// - POST /api/kit-check?source=&exclude=&parent=&platform=&version= (bearer) with a JPEG body:
//   401 without a valid token; 400 for a source other than search_icon/paste/drop/editor or a
//   "parent" that is none of the account's own check ids; 415 for another content type; 413
//   above 2 MiB; 429 past the hourly limit of the account; 400 for a body that does not decode.
//   Otherwise {"checkId", "checked", "withoutPhoto", "preparing", "matches": [{"projectId",
//   "level", "score"}]}: the account's kits in the sync copy, less "exclude", compared by
//   KitMatcher with their covers; a cover is read only from this server's photo store and only
//   when it is the account's own, any other link is never fetched and counts as preparing.
//   Matches are ordered by level, then score, at most 10.
// Cover features are kept on disk under <data>/kit-check/<uid>/ (removed with the account),
// their sketches in memory; those not made within kPrepareBudget of a request are made by a
// worker thread and count as preparing meanwhile. Every prepared cover is compared by its
// sketch; the kFullComparisons covers whose sketches come closest to the picture, and the
// covers too plain for features (by their hashes), get the full comparison. Unless that finds
// the kit strongly, the kColourComparisons covers whose coarse colours come nearest the
// picture's are also compared by their colour layouts, which find a copy of a cover with little
// texture (cut, turned, compressed) that ORB cannot verify.
void registerKitCheckRoutes(BackendContext &context);

// Checks allowed per account in any hour (--kit-check-limit; 120 unless set).
void setKitCheckHourlyLimit(BackendContext &context, int limit);

// Waits until the worker has made every cover's features it was given. Tests only.
void waitForKitCheckWorker(BackendContext &context);
// How many covers' features were made from their pictures since the start. Tests only.
int kitCoversPreparedFromPictures(BackendContext &context);

inline constexpr std::size_t kKitCheckMaxBytes = std::size_t{2} * 1024 * 1024;
inline constexpr int kKitCheckDefaultHourlyLimit = 120;
inline constexpr std::chrono::milliseconds kPrepareBudget{2000};
inline constexpr std::size_t kCoverCacheSize = 512; // full features kept in memory
inline constexpr int kFullComparisons = 64;
inline constexpr int kColourComparisons = 6;
inline constexpr int kMaxKitMatches = 10;

} // namespace dazz::backend
