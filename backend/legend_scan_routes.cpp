#include "legend_scan_routes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include <httplib.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QByteArray>

#include "backend_context.h"
#include "feature_routes.h"
#include "json_helpers.h"
#include "legend_reader.h"
#include "leptonica_picture.h"
#include "password_hasher.h"

namespace dazz::backend {
namespace {

constexpr std::size_t kMaxEngines = 2;
constexpr int kSymbolSide = 64;

// At most kMaxEngines Tesseract engines, made on demand and reused: starting one reads the
// language data, which costs far more than a page.
class OcrEnginePool
{
public:
    class Lease
    {
    public:
        Lease(OcrEnginePool &pool, std::unique_ptr<tesseract::TessBaseAPI> engine)
            : m_pool(pool)
            , m_engine(std::move(engine))
        {}

        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        ~Lease() { m_pool.giveBack(std::move(m_engine)); }

        tesseract::TessBaseAPI &engine() { return *m_engine; }

    private:
        OcrEnginePool &m_pool;
        std::unique_ptr<tesseract::TessBaseAPI> m_engine;
    };

    // None when no engine can start.
    std::optional<Lease> lease()
    {
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [this] { return !m_idle.empty() || m_made < kMaxEngines; });
        if (!m_idle.empty()) {
            auto engine = std::move(m_idle.back());
            m_idle.pop_back();
            return std::optional<Lease>(std::in_place, *this, std::move(engine));
        }
        ++m_made;
        lock.unlock();
        // a page's work must not fan out over every core of a shared machine
        setenv("OMP_THREAD_LIMIT", "1", 0);
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
            std::cerr << "backend: legend scan: Tesseract has no English language data "
                         "(install tesseract-ocr-eng)"
                      << std::endl;
            lock.lock();
            --m_made;
            m_available.notify_one();
            return std::nullopt;
        }
        engine->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
        return std::optional<Lease>(std::in_place, *this, std::move(engine));
    }

private:
    void giveBack(std::unique_ptr<tesseract::TessBaseAPI> engine)
    {
        engine->Clear();
        const std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(engine));
        m_available.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_available;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_idle;
    std::size_t m_made = 0;
};

struct LegendScanService
{
    std::mutex mutex;
    int hourlyLimit = kLegendScanDefaultHourlyLimit;
    HourlyAllowance recent;
    std::map<std::string, OutcomeRecord> scans; // by scan id
    OcrEnginePool engines;
    LegendReader reader{builtInLegendCatalogue()};
};

ContextServices<LegendScanService> g_services;

// True when the account may scan now; counts the scan.
bool takeScan(LegendScanService &service, const std::string &uid)
{
    const std::lock_guard lock(service.mutex);
    return service.recent.take(uid, service.hourlyLimit);
}

std::string symbolPicture(PIX *page, const LegendReadSymbol &symbol)
{
    const int pad = 2;
    BOX *box = boxCreate(std::max(0, symbol.left - pad),
                         std::max(0, symbol.top - pad),
                         symbol.right - symbol.left + 2 * pad,
                         symbol.bottom - symbol.top + 2 * pad);
    PixPtr cut(pixClipRectangle(page, box, nullptr));
    boxDestroy(&box);
    if (!cut.pix)
        return {};
    const int w = static_cast<int>(pixGetWidth(cut.pix));
    const int h = static_cast<int>(pixGetHeight(cut.pix));
    const float scale = std::min(1.0f, static_cast<float>(kSymbolSide) / std::max(w, h));
    PixPtr small(scale < 1.0f ? pixScale(cut.pix, scale, scale) : pixClone(cut.pix));
    l_uint8 *bytes = nullptr;
    size_t size = 0;
    if (!small.pix || pixWriteMemPng(&bytes, &size, small.pix, 0.0f) != 0)
        return {};
    const QByteArray encoded =
        QByteArray(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size)).toBase64();
    lept_free(bytes);
    return encoded.toStdString();
}

// Sparse text now and then takes a clean code for something else ("913" as "ils}"): each
// doubtful word is read once more on its own, and the surer reading stands.
void rereadDoubtfulWords(tesseract::TessBaseAPI &engine, PIX *page, std::vector<OcrWord> &words)
{
    const int width = static_cast<int>(pixGetWidth(page));
    const int height = static_cast<int>(pixGetHeight(page));
    engine.SetPageSegMode(tesseract::PSM_SINGLE_WORD);
    for (OcrWord &word : words) {
        if (word.confidence >= LegendReader::kSureConfidence || word.bottom <= word.top
            || word.right <= word.left) {
            continue;
        }
        const int pad = std::max(2, (word.bottom - word.top) / 2);
        const int x = std::max(0, word.left - pad);
        const int y = std::max(0, word.top - pad);
        const int w = std::min(width, word.right + pad) - x;
        const int h = std::min(height, word.bottom + pad) - y;
        if (w <= 0 || h <= 0)
            continue;
        engine.SetRectangle(x, y, w, h);
        std::unique_ptr<char[]> text(engine.GetUTF8Text());
        if (!text)
            continue;
        std::string again(text.get());
        std::erase_if(again, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        const double confidence = engine.MeanTextConf();
        if (!again.empty() && confidence > word.confidence) {
            word.text = std::move(again);
            word.confidence = confidence;
        }
    }
    engine.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
}

// The glyph before each line that has none: one character read in the strip left of the line.
void readSymbols(tesseract::TessBaseAPI &engine, PIX *page, LegendReading &reading)
{
    const int width = static_cast<int>(pixGetWidth(page));
    const int height = static_cast<int>(pixGetHeight(page));
    engine.SetImage(page);
    engine.SetSourceResolution(300);
    engine.SetPageSegMode(tesseract::PSM_SINGLE_CHAR);
    for (LegendReadRow &row : reading.rows) {
        if (row.symbol)
            continue;
        const int top = static_cast<int>(row.box[1] * height);
        const int bottom = static_cast<int>(row.box[3] * height);
        const int right = static_cast<int>(row.box[0] * width) - 4;
        const int pad = std::max(2, (bottom - top) / 4);
        if (right < 8 || bottom <= top)
            continue;
        const int y = std::max(0, top - pad);
        const int h = std::min(height, bottom + pad) - y;
        engine.SetRectangle(0, y, right, h);
        std::unique_ptr<char[]> text(engine.GetUTF8Text());
        if (!text)
            continue;
        std::string glyph(text.get());
        std::erase_if(glyph, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        if (glyph.empty() || (static_cast<unsigned char>(glyph[0]) < 0x80 && glyph.size() != 1))
            continue;
        int left = 0;
        int glyphTop = 0;
        int glyphRight = 0;
        int glyphBottom = 0;
        std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
        if (it
            && it->BoundingBox(
                tesseract::RIL_SYMBOL, &left, &glyphTop, &glyphRight, &glyphBottom)) {
            row.symbol = LegendReadSymbol{glyph,
                                          engine.MeanTextConf() >= LegendReader::kSureConfidence,
                                          left,
                                          glyphTop,
                                          glyphRight,
                                          glyphBottom};
        }
    }
    engine.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
}

Json rowJson(const LegendReadRow &row, PIX *page)
{
    Json json = Json::object();
    json["code"] = row.code ? Json(*row.code) : Json(nullptr);
    json["read"] = row.read ? Json(*row.read) : Json(nullptr);
    json["mark"] = row.mark.empty() ? Json(nullptr) : Json(row.mark);
    json["candidates"] = row.candidates;
    json["box"] = Json::array({row.box[0], row.box[1], row.box[2], row.box[3]});
    if (row.symbol) {
        Json symbol = Json::object();
        symbol["char"] = row.symbol->character;
        symbol["mark"] = row.symbol->sure ? Json(nullptr) : Json("check");
        if (const std::string picture = symbolPicture(page, *row.symbol); !picture.empty())
            symbol["picture"] = picture;
        json["symbol"] = std::move(symbol);
    }
    return json;
}

void handleScan(LegendScanService &service,
                BackendContext &context,
                const httplib::Request &request,
                httplib::Response &response)
{
    const std::string uid = context.requireUser(request);
    requireSource(request, {"file", "paste", "drop"});
    requireJpegBody(request, kLegendScanMaxBytes);
    // before the decoder: a small file can say it is 900 million pixels, or be another format
    requirePicture(request.body, PictureType::Jpeg, 400, "UNREADABLE_IMAGE");
    if (!takeScan(service, uid))
        throw HttpFailure(429, "TOO_MANY_SCANS");

    const PixPtr gray = decodeGrayPicture(request.body);
    if (!gray.pix)
        throw HttpFailure(400, "UNREADABLE_IMAGE");
    // shadows and uneven light become a flat background, then the page is turned straight
    const bool large = pixGetWidth(gray.pix) >= 50 && pixGetHeight(gray.pix) >= 50;
    PixPtr even(large ? pixBackgroundNormSimple(gray.pix, nullptr, nullptr) : pixClone(gray.pix));
    PixPtr page(pixDeskew(even.pix ? even.pix : gray.pix, 0));
    PIX *const read = page.pix ? page.pix : (even.pix ? even.pix : gray.pix);
    const int width = static_cast<int>(pixGetWidth(read));
    const int height = static_cast<int>(pixGetHeight(read));

    std::vector<OcrWord> words;
    if (std::max(width, height) >= LegendReader::kMinLongSide) {
        auto lease = service.engines.lease();
        if (!lease)
            throw HttpFailure(503, "OCR_UNAVAILABLE");
        tesseract::TessBaseAPI &engine = lease->engine();
        engine.SetImage(read);
        engine.SetSourceResolution(300);
        if (engine.Recognize(nullptr) == 0) {
            std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
            if (it) {
                do {
                    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
                    if (!text)
                        continue;
                    OcrWord word;
                    word.text = text.get();
                    word.confidence = it->Confidence(tesseract::RIL_WORD);
                    it->BoundingBox(
                        tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom);
                    words.push_back(std::move(word));
                } while (it->Next(tesseract::RIL_WORD));
            }
            rereadDoubtfulWords(engine, read, words);
        }
    }
    LegendReading reading = service.reader.read(words, width, height);
    if (!reading.rows.empty()) {
        // sparse text passes over lone glyphs: read each line's symbol left of its code
        auto lease = service.engines.lease();
        if (lease)
            readSymbols(lease->engine(), read, reading);
    }

    const std::string scanId = toHex(randomBytes(16));
    {
        const std::lock_guard lock(service.mutex);
        service.scans[scanId] = OutcomeRecord{uid, false};
    }
    Json rows = Json::array();
    for (const LegendReadRow &row : reading.rows)
        rows.push_back(rowJson(row, read));
    sendJson(response, {{"scanId", scanId}, {"status", reading.status}, {"rows", rows}});
}

bool validOutcome(const Json &body)
{
    static const std::set<std::string> kHows{
        "in_kit", "left_out", "unticked", "picked", "typed", "custom"};
    const auto result = body.find("result");
    if (result == body.end() || !result->is_string()
        || (*result != "added" && *result != "closed")) {
        return false;
    }
    const auto rows = body.find("rows");
    if (rows == body.end() || !rows->is_array())
        return false;
    for (const Json &row : *rows) {
        if (!row.is_object() || !row.contains("index") || !row["index"].is_number_integer()
            || !row.contains("final") || !(row["final"].is_null() || row["final"].is_string())
            || !row.contains("how") || !row["how"].is_string()
            || !kHows.contains(row["how"].get<std::string>())) {
            return false;
        }
    }
    return true;
}

void handleOutcome(LegendScanService &service,
                   BackendContext &context,
                   const httplib::Request &request,
                   httplib::Response &response)
{
    acceptOutcome(
        context, request, response, &validOutcome, service.mutex, service.scans, "SCAN_NOT_FOUND");
}

} // namespace

void registerLegendScanRoutes(BackendContext &context)
{
    const auto service = g_services.add(context);
    context.limitBody("/api/legend-scan", kLegendScanMaxBytes);
    postFeatureRoute(context, "/api/legend-scan", service, &handleScan);
    postFeatureRoute(context, R"(/api/legend-scan/(.+)/outcome)", service, &handleOutcome);
}

void setLegendScanHourlyLimit(BackendContext &context, int limit)
{
    const auto service = g_services.of(context);
    const std::lock_guard lock(service->mutex);
    service->hourlyLimit = limit;
}

} // namespace dazz::backend
