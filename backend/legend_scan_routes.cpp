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
#include <string_view>

#include <dlfcn.h>
#include <httplib.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QByteArray>

#include "backend_context.h"
#include "feature_routes.h"
#include "json_helpers.h"
#include "legend_reader.h"
#include "legend_symbols.h"
#include "leptonica_picture.h"
#include "password_hasher.h"

namespace dazz::backend {
namespace {

constexpr std::size_t kMaxEngines = 2;
constexpr int kSymbolSide = 64;

} // namespace

// A page's work must not fan out over every core: on a busy machine Tesseract's OpenMP
// threads wait on each other and a scan takes minutes. Setting OMP_THREAD_LIMIT here does
// nothing, as the runtime reads it once, while it is loaded before main(). So the runtime is
// told directly: with no active parallel level allowed, each parallel region runs on the
// thread entering it. The setting is the thread's own, so every thread that runs OCR makes it.
// A thread limit set by whoever started the program stands.
void keepOcrOnThisThread()
{
    using SetLevels = void (*)(int);
    static const SetLevels setLevels = [] {
        return std::getenv("OMP_THREAD_LIMIT") != nullptr
                   ? nullptr
                   : reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    }();
    if (setLevels)
        setLevels(0);
}

namespace {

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
        keepOcrOnThisThread();
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [this] { return !m_idle.empty() || m_made < kMaxEngines; });
        if (!m_idle.empty()) {
            auto engine = std::move(m_idle.back());
            m_idle.pop_back();
            return std::optional<Lease>(std::in_place, *this, std::move(engine));
        }
        ++m_made;
        lock.unlock();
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
        // the characters the engine weighed rank a misread code's candidates
        engine->SetVariable("lstm_choice_mode", "1");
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
    ShapeTemplates shapes;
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

// For each character of the word at `word`, the letters and digits the engine weighed there;
// none unless every character is one byte, as in a code.
std::vector<std::vector<OcrChoice>> choicesOfWord(const tesseract::ResultIterator &word)
{
    std::vector<std::vector<OcrChoice>> choices;
    tesseract::ResultIterator symbol(word);
    do {
        const std::unique_ptr<char[]> text(symbol.GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text || std::string_view(text.get()).size() != 1
            || static_cast<unsigned char>(text[0]) >= 0x80) {
            return {};
        }
        std::vector<OcrChoice> here;
        tesseract::ChoiceIterator choice(symbol);
        do {
            const char *other = choice.GetUTF8Text();
            if (other && std::string_view(other).size() == 1
                && std::isalnum(static_cast<unsigned char>(other[0])) && choice.Confidence() > 0) {
                here.push_back({other[0], choice.Confidence()});
            }
        } while (choice.Next());
        choices.push_back(std::move(here));
    } while (!symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL)
             && symbol.Next(tesseract::RIL_SYMBOL));
    return choices;
}

// The choices for `text`, read as the words from `word` on run together; none when they do
// not line up with it.
std::vector<std::vector<OcrChoice>> choicesOf(tesseract::ResultIterator &word,
                                              const std::string &text)
{
    std::vector<std::vector<OcrChoice>> all;
    do {
        if (word.Empty(tesseract::RIL_WORD))
            continue;
        std::vector<std::vector<OcrChoice>> choices = choicesOfWord(word);
        if (choices.empty())
            return {};
        std::move(choices.begin(), choices.end(), std::back_inserter(all));
    } while (all.size() < text.size() && word.Next(tesseract::RIL_WORD));
    if (all.size() != text.size())
        return {};
    return all;
}

// Two readings of one word, place by place: what either weighed there, at its higher
// confidence. The first alone when they do not line up.
std::vector<std::vector<OcrChoice>> mergedChoices(std::vector<std::vector<OcrChoice>> first,
                                                  const std::vector<std::vector<OcrChoice>> &second)
{
    if (first.size() != second.size())
        return first;
    for (std::size_t i = 0; i < first.size(); ++i) {
        for (const OcrChoice &choice : second[i])
            addOcrChoice(first[i], choice);
    }
    return first;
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
        // what either reading weighed for a place is worth a candidate
        const std::unique_ptr<tesseract::ResultIterator> read(engine.GetIterator());
        auto choices = read ? choicesOf(*read, again) : std::vector<std::vector<OcrChoice>>();
        if (!again.empty() && confidence > word.confidence) {
            word.text = std::move(again);
            word.confidence = confidence;
            word.choices = mergedChoices(std::move(choices), word.choices);
        } else {
            word.choices = mergedChoices(std::move(word.choices), choices);
        }
    }
    engine.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
}

// The tone of the paper: the brightness that three quarters of the page reach.
int paperTone(PIX *page)
{
    const int width = static_cast<int>(pixGetWidth(page));
    const int height = static_cast<int>(pixGetHeight(page));
    const l_uint32 *data = pixGetData(page);
    const int words = static_cast<int>(pixGetWpl(page));
    std::vector<long> counts(256, 0);
    long total = 0;
    for (int y = 0; y < height; y += 2) {
        const l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * words;
        for (int x = 0; x < width; x += 2) {
            ++counts[GET_DATA_BYTE(line, x)];
            ++total;
        }
    }
    long seen = 0;
    for (int value = 0; value < 256; ++value) {
        seen += counts[static_cast<std::size_t>(value)];
        if (seen * 4 >= total)
            return std::max(value, 128);
    }
    return 255;
}

// Whether a blob (`part`, 1 bit, `w` × `h`, `ink` pixels set) is a rectangle's frame: nearly
// all its ink lies near the edges of its box, and it runs along most of them. An O or a D
// curves away from its box's corners.
bool isFrame(PIX *part, int w, int h, int ink)
{
    const int band = std::max(2, std::min(w, h) / 8);
    int inner = 0;
    int edgeCells = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            l_uint32 value = 0;
            pixGetPixel(part, x, y, &value);
            const bool nearEdge = x < band || y < band || x >= w - band || y >= h - band;
            if (value == 0)
                continue;
            if (!nearEdge)
                ++inner;
            // the four corners' cells: a frame reaches into each
            else if ((x < band || x >= w - band) && (y < band || y >= h - band))
                ++edgeCells;
        }
    }
    const int perimeter = 2 * (w + h);
    return inner * 20 <= ink && ink * 10 >= perimeter * 8 && edgeCells >= 4;
}

// A legend that prints a colour swatch beside each code: Tesseract reads a swatch's edge as a
// glyph glued to the code ("[3", "|") and doubts the code, and the symbol reader takes the
// swatch for the symbol. The swatch column is painted over with the paper's tone before
// either reads the page. `page` is 8-bit grey.
void paintOverSwatches(PIX *page)
{
    if (pixGetDepth(page) != 8)
        return;
    const int paper = paperTone(page);
    // anything clearly darker than the paper: a pale swatch too, or at least its outline
    const PixPtr dark(pixThresholdToBinary(page, std::max(1, paper - 45)));
    if (!dark.pix)
        return;
    PIXA *parts = nullptr;
    BOXA *boxes = pixConnComp(dark.pix, &parts, 8);
    std::vector<InkBlob> blobs;
    const int count = boxes ? boxaGetCount(boxes) : 0;
    const int pageHeight = static_cast<int>(pixGetHeight(page));
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0;
        l_int32 y = 0;
        l_int32 w = 0;
        l_int32 h = 0;
        boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h);
        // specks and whole tables are no swatches
        if (w < 8 || h < 8 || h > pageHeight / 6)
            continue;
        PIX *part = pixaGetPix(parts, i, L_CLONE);
        l_int32 ink = 0;
        if (part)
            pixCountPixels(part, &ink, nullptr);
        const bool frame = part && isFrame(part, w, h, ink);
        pixDestroy(&part);
        blobs.push_back({{x, y, x + w, y + h}, static_cast<double>(ink) / (w * h), frame});
    }
    boxaDestroy(&boxes);
    pixaDestroy(&parts);
    for (const InkBox &swatch : swatchColumn(blobs)) {
        constexpr int kMargin = 2;
        BOX *box = boxCreate(std::max(0, swatch.left - kMargin),
                             std::max(0, swatch.top - kMargin),
                             swatch.right - swatch.left + 2 * kMargin,
                             swatch.bottom - swatch.top + 2 * kMargin);
        pixSetInRectArbitrary(page, box, static_cast<l_uint32>(paper));
        boxDestroy(&box);
    }
}

// The ink of a part of the page: what is darker than the middle grey, once the lighting
// has been evened.
InkMask inkOf(PIX *page, int left, int top, int width, int height)
{
    InkMask mask{
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            l_uint32 value = 255;
            pixGetPixel(page, left + x, top + y, &value);
            mask.ink[static_cast<std::size_t>(y * width + x)] = value < 128 ? 1 : 0;
        }
    }
    return mask;
}

// One character read alone in a box of the page, with Tesseract's confidence.
std::pair<std::string, double>
readOneCharacter(tesseract::TessBaseAPI &engine, int left, int top, int width, int height)
{
    engine.SetRectangle(left, top, width, height);
    std::unique_ptr<char[]> text(engine.GetUTF8Text());
    if (!text)
        return {};
    std::string glyph(text.get());
    std::erase_if(glyph, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return {glyph, engine.MeanTextConf()};
}

// Each line's symbol, found as the glyph left of its code. A solid shape is read by its
// template; anything else by Tesseract, one character at a time. A symbol is sure only when
// the template or the reading leaves no doubt: saved unchecked, a wrong one would stay wrong.
void readSymbols(tesseract::TessBaseAPI &engine,
                 const ShapeTemplates &shapes,
                 PIX *page,
                 LegendReading &reading)
{
    // a letter read this surely, alone, and the same by the page's sparse reading, is sure
    constexpr double kSureLetter = 90;
    constexpr double kLetterSeen = 60;
    const int width = static_cast<int>(pixGetWidth(page));
    const int height = static_cast<int>(pixGetHeight(page));
    if (pixGetDepth(page) != 8)
        return;
    engine.SetImage(page);
    engine.SetSourceResolution(300);
    engine.SetPageSegMode(tesseract::PSM_SINGLE_CHAR);
    for (LegendReadRow &row : reading.rows) {
        const int top = static_cast<int>(row.box[1] * height);
        const int bottom = static_cast<int>(row.box[3] * height);
        const int lineHeight = bottom - top;
        // a glyph the sparse reading found but nothing here can look at again is in doubt
        const auto unverified = [&row] {
            if (row.symbol)
                row.symbol->mark = "check";
        };
        if (lineHeight <= 0) {
            unverified();
            continue;
        }
        // the strip left of the code, or the sparse reading's own glyph on a line without one
        int right = static_cast<int>(row.box[0] * width) - std::max(4, lineHeight / 4);
        int left = std::max(0, right - 8 * lineHeight);
        if (!row.read && row.symbol) {
            left = std::max(0, row.symbol->left - lineHeight / 4);
            right = std::min(width, row.symbol->right + lineHeight / 4);
        }
        const int y = std::max(0, top - lineHeight / 2);
        const int h = std::min(height, bottom + lineHeight / 2) - y;
        if (right - left < 4 || h <= 0) {
            unverified();
            continue;
        }
        const InkMask strip = inkOf(page, left, y, right - left, h);
        const InkBox glyph = glyphBeforeCode(
            strip, std::max(4, lineHeight * lineHeight / 100), std::max(2, lineHeight / 4));
        if (glyph.empty()) {
            unverified();
            continue;
        }
        const ShapeReading shape = shapes.read(strip, glyph);
        const int pad = std::max(3, lineHeight / 4);
        const int glyphLeft = std::max(0, left + glyph.left - pad);
        const int glyphTop = std::max(0, y + glyph.top - pad);
        const auto [text, confidence] =
            readOneCharacter(engine,
                             glyphLeft,
                             glyphTop,
                             std::min(width, left + glyph.right + pad) - glyphLeft,
                             std::min(height, y + glyph.bottom + pad) - glyphTop);
        const bool oneLetter =
            text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]));
        LegendReadSymbol symbol;
        symbol.left = left + glyph.left;
        symbol.top = y + glyph.top;
        symbol.right = left + glyph.right;
        symbol.bottom = y + glyph.bottom;
        // a letter the engine sees there plainly (not one a shape is taken for, as O for ●)
        // puts the shape in doubt: a bold or blurred B, E or R fills its box like a ■
        const bool letterSeen =
            oneLetter && confidence >= kLetterSeen && !shapeLookAlike(shape.character, text[0]);
        if (shape.score >= ShapeTemplates::sureScore(shape.character)
            && shape.score - shape.runnerUp >= ShapeTemplates::kMargin && !letterSeen) {
            symbol.character = shape.character;
        } else if (shape.score >= ShapeTemplates::kLikely) {
            symbol.character = shape.character;
            symbol.mark = "check";
        } else if (oneLetter) {
            const bool agreed = !row.symbol || row.symbol->character == text;
            // beside a code, the glyph's height tells a capital from a small letter
            const bool caseFits =
                !row.read
                || letterCaseFits(text[0],
                                  static_cast<double>(symbol.bottom - symbol.top) / lineHeight);
            symbol.character = text;
            symbol.mark = confidence >= kSureLetter && agreed && caseFits ? "" : "check";
        } else {
            symbol.mark = "not_read";
        }
        row.symbol = std::move(symbol);
    }
    LegendReader::doubtRepeatedSymbols(reading.rows);
    engine.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
}

// The row's box as the answer gives it: the word's own box with a margin of a quarter of its
// height all round, so that the outline the app draws on the photo frames the code rather than
// running over the tops and bottoms of its digits. Fractions of the page, within it.
Json answeredBox(const LegendReadRow &row, PIX *page)
{
    const double width = pixGetWidth(page);
    const double height = pixGetHeight(page);
    if (width <= 0 || height <= 0 || row.box[2] <= row.box[0] || row.box[3] <= row.box[1])
        return Json::array({row.box[0], row.box[1], row.box[2], row.box[3]});
    const double margin = (row.box[3] - row.box[1]) * height / 4;
    return Json::array({std::max(0.0, row.box[0] - margin / width),
                        std::max(0.0, row.box[1] - margin / height),
                        std::min(1.0, row.box[2] + margin / width),
                        std::min(1.0, row.box[3] + margin / height)});
}

Json rowJson(const LegendReadRow &row, PIX *page)
{
    Json json = Json::object();
    json["code"] = row.code ? Json(*row.code) : Json(nullptr);
    json["read"] = row.read ? Json(*row.read) : Json(nullptr);
    json["mark"] = row.mark.empty() ? Json(nullptr) : Json(row.mark);
    json["candidates"] = row.candidates;
    json["box"] = answeredBox(row, page);
    if (row.symbol) {
        Json symbol = Json::object();
        if (!row.symbol->character.empty())
            symbol["char"] = row.symbol->character;
        symbol["mark"] = row.symbol->mark.empty() ? Json(nullptr) : Json(row.symbol->mark);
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
    paintOverSwatches(read);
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
                    // a sure word off the run of codes is in doubt too
                    tesseract::ResultIterator at(*it);
                    word.choices = choicesOf(at, word.text);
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
            readSymbols(lease->engine(), service.shapes, read, reading);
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
