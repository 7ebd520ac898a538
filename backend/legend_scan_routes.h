#pragma once

#include <cstddef>

namespace dazz::backend {

class BackendContext;

// The legend reader, a local stand-in for the maker's service:
// - POST /api/legend-scan?projectId=&source=&platform=&version= (bearer) with a JPEG body:
//   401 without a valid token, 400 for a source other than file/paste/drop, 415 for another
//   content type, 413 above 10 MiB or for a header of more than 40 million pixels, 400 for a
//   body that is not a JPEG by its first bytes and header or does not decode (both checked
//   before any decoding or the account's limit), 429 past the hourly limit of the account,
//   503 when no OCR engine can start (no language data; logged).
//   Otherwise {"scanId", "status", "rows"}: Leptonica evens the lighting and deskews, Tesseract
//   gives the words and LegendReader the rows.
// - POST /api/legend-scan/<scanId>/outcome (bearer) {"result": "added"|"closed", "rows":
//   [{"index", "final", "how"}]}: 200 once; 400 for a bad body, 404 for an unknown scan or one
//   of another account, 409 for a second report.
// Scans are kept in memory while the server runs.
void registerLegendScanRoutes(BackendContext &context);

// Scans allowed per account in any hour (--legend-scan-limit; 30 unless set).
void setLegendScanHourlyLimit(BackendContext &context, int limit);

// Keeps the OCR runtime's parallel work on the calling thread (see the definition); the
// scan route calls it on each thread that reads a legend.
void keepOcrOnThisThread();

inline constexpr std::size_t kLegendScanMaxBytes = std::size_t{10} * 1024 * 1024;
inline constexpr int kLegendScanDefaultHourlyLimit = 30;

} // namespace dazz::backend
