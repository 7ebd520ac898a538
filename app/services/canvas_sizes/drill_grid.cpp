#include "services/canvas_sizes/drill_grid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DAZZ_GRID_SSE2
#endif

#include <qcorofuture.h>

#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "services/canvas_sizes/free_cores.h"
#include "utils/background_task.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kMaxColors = 64;
constexpr int kMeansPasses = 8;

// Results must match the defined arithmetic to the last bit: plain double operations in the
// written order, std::round (half away from zero) and std::pow for powers (or a quicker way
// that provably rounds to the same integers, see labOf).
// std::round (half away from zero) for values well inside int's range, without the library
// call: the difference to the truncated value is exact.
int roundToInt(double value)
{
    auto whole = static_cast<int>(value);
    const double fraction = value - whole;
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

void throwIfCancelled(const DrillGridOptions &options)
{
    if (options.cancelled && options.cancelled->load(std::memory_order_relaxed))
        throw DrillGridCancelled();
}

int threadCountOf(const DrillGridOptions &options)
{
    if (options.threads > 0)
        return options.threads;
    return freeCores(std::max(1, QThread::idealThreadCount()));
}

// A build's work in units of about a source pixel's share of the shrink: the pixels the
// shrink reads and, weighing much more each, the drills the later steps sort and cluster.
// A helper thread pays off for about a million units when its core is free; on a busy
// machine the free cores are few, so a small grid there runs on the calling thread alone.
constexpr double kUnitsPerDrill = 16;
constexpr double kUnitsPerThread = 1e6;

int threadCountFor(const DrillGridOptions &options, double sourcePixels, double drills)
{
    if (options.threads > 0)
        return options.threads;
    const double units = sourcePixels + kUnitsPerDrill * drills;
    const int byWork = static_cast<int>(std::clamp(units / kUnitsPerThread, 1.0, 1024.0));
    return byWork <= 1 ? 1 : std::min(byWork, threadCountOf(options));
}

// Parts [0, n) is cut into: many small ones per thread, so that on a busy machine a thread
// the system stops while it holds a part holds up little; none when the input is too small
// to be worth a thread.
std::size_t partsFor(int threads, std::size_t n, std::size_t minPerPart)
{
    const std::size_t most = threads <= 1 ? 1 : static_cast<std::size_t>(threads) * 32;
    return std::clamp<std::size_t>(n / std::max<std::size_t>(1, minPerPart), 1, most);
}

// One parallel step: the parts not yet claimed and those still running. Helpers hold it
// shared, so one the pool starts late finds every part claimed and leaves without touching
// the caller's work, which only lives while the caller waits.
struct ParallelStep
{
    explicit ParallelStep(std::size_t partCount)
        : parts(partCount)
        , errors(partCount)
    {}

    const std::size_t parts;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::vector<std::exception_ptr> errors;
    std::function<void(std::size_t part)> work;

    // Runs parts until none is left to claim.
    void claim()
    {
        for (std::size_t part = next++; part < parts; part = next++) {
            try {
                work(part);
            } catch (...) {
                errors[part] = std::current_exception();
            }
            if (++finished == parts)
                finished.notify_all();
        }
    }
};

// Runs work(begin, end, part) over the parts of [0, n) (see partsFor) on up to `threads`
// threads: the calling one and helpers from the process's thread pool, each taking the next
// part not yet taken. Starts no thread of its own; a pool too busy to help only means the
// caller does more of the parts.
template <typename Work>
void parallelFor(int threads, std::size_t n, std::size_t minPerPart, const Work &work)
{
    const std::size_t parts = partsFor(threads, n, minPerPart);
    if (parts <= 1) {
        work(std::size_t{0}, n, std::size_t{0});
        return;
    }
    auto step = std::make_shared<ParallelStep>(parts);
    step->work = [&work, n, parts](std::size_t part) {
        work(n * part / parts, n * (part + 1) / parts, part);
    };
    const std::size_t helpers = std::min<std::size_t>(parts, threads) - 1;
    QThreadPool *pool = QThreadPool::globalInstance();
    for (std::size_t i = 0; i < helpers; ++i)
        pool->start([step] { step->claim(); });
    step->claim();
    for (std::size_t done = step->finished; done < parts; done = step->finished)
        step->finished.wait(done);
    for (const auto &error : step->errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

// A typed array left uninitialised: the big per-build arrays are written in full before they
// are read, and zeroing them first costs as much as the sort that fills them. Sizing it down
// keeps its memory for the next build (see Workspace).
template <typename T>
class Buffer
{
public:
    Buffer() = default;

    explicit Buffer(std::size_t size) { resize(size); }

    // The contents are undefined afterwards.
    void resize(std::size_t size)
    {
        if (size > m_capacity) {
            m_data = std::make_unique_for_overwrite<T[]>(size);
            m_capacity = size;
        }
        m_size = size;
    }

    std::size_t size() const { return m_size; }

    std::size_t capacity() const { return m_capacity; }

    T &operator[](std::size_t i) { return m_data[i]; }

    const T &operator[](std::size_t i) const { return m_data[i]; }

    T *begin() { return m_data.get(); }

    T *end() { return m_data.get() + m_size; }

    const T *begin() const { return m_data.get(); }

    const T *end() const { return m_data.get() + m_size; }

    void swap(Buffer &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// ---- spans: which source pixels each output cell covers, and how much of them ----

struct Spans
{
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> last;
    std::vector<double> firstWeight;
    std::vector<double> lastWeight;
    std::vector<double> total;

    double weightOf(std::size_t cell, std::int32_t pixel) const
    {
        if (pixel == first[cell])
            return firstWeight[cell];
        if (pixel == last[cell])
            return lastWeight[cell];
        return 1;
    }
};

Spans spansOf(int cells, double start, double length, int pixels)
{
    Spans spans;
    const auto n = static_cast<std::size_t>(cells);
    spans.first.resize(n);
    spans.last.resize(n);
    spans.firstWeight.resize(n);
    spans.lastWeight.resize(n);
    spans.total.resize(n);
    const double step = length / cells;
    for (int i = 0; i < cells; ++i) {
        const double begin = start + step * i;
        const double end = i == cells - 1 ? start + length : start + step * (i + 1);
        const int first = std::clamp(static_cast<int>(std::floor(begin)), 0, pixels - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, first, pixels - 1);
        const auto k = static_cast<std::size_t>(i);
        spans.first[k] = first;
        spans.last[k] = last;
        if (first == last) {
            const double weight = begin < end ? end - begin : 1;
            spans.firstWeight[k] = weight;
            spans.lastWeight[k] = 0;
            spans.total[k] = weight;
        } else {
            spans.firstWeight[k] = first + 1 - begin;
            spans.lastWeight[k] = end - last;
            spans.total[k] = spans.firstWeight[k] + spans.lastWeight[k] + (last - first - 1);
        }
    }
    return spans;
}

// ---- shrink: area average, transparency composited over white ----

// Channel value of every (alpha, value) pair: 255 + alpha × (value − 255) ÷ 255.
const std::vector<double> &overWhiteTable()
{
    static const std::vector<double> table = [] {
        std::vector<double> values(std::size_t{256} * 256);
        for (int alpha = 0; alpha < 256; ++alpha) {
            for (int value = 0; value < 256; ++value) {
                values[static_cast<std::size_t>(alpha) * 256 + static_cast<std::size_t>(value)] =
                    alpha == 255 ? value : 255 + alpha * (value - 255) / 255.0;
            }
        }
        return values;
    }();
    return table;
}

// The channel values of a pixel as the average takes them.
struct Opaque
{
    const double *levels; // the opaque row of the table: level v is v

    double value(const uchar *pixel, int channel) const { return levels[pixel[channel]]; }
};

struct OverWhite
{
    const double *table;

    double value(const uchar *pixel, int channel) const
    {
        return table[static_cast<std::size_t>(pixel[3]) * 256 + pixel[channel]];
    }
};

// Weighted channel sums of one source row, three per output column from `from` to `to`. The
// sums add the pixels left to right as the definition does; a weight of 1 only leaves out
// multiplications that change nothing.
template <typename Values>
void lineSumsOf(const uchar *row,
                const Spans &columns,
                const Values &values,
                double *out,
                std::size_t from,
                std::size_t to)
{
    for (std::size_t c = from; c < to; ++c) {
        const std::int32_t first = columns.first[c];
        const std::int32_t last = columns.last[c];
        const uchar *pixel = row + static_cast<std::ptrdiff_t>(first) * 4;
        const double firstWeight = columns.firstWeight[c];
        double r = firstWeight * values.value(pixel, 0);
        double g = firstWeight * values.value(pixel, 1);
        double b = firstWeight * values.value(pixel, 2);
        if (last != first) {
            for (pixel += 4; pixel < row + static_cast<std::ptrdiff_t>(last) * 4; pixel += 4) {
                r += values.value(pixel, 0);
                g += values.value(pixel, 1);
                b += values.value(pixel, 2);
            }
            const double lastWeight = columns.lastWeight[c];
            r += lastWeight * values.value(pixel, 0);
            g += lastWeight * values.value(pixel, 1);
            b += lastWeight * values.value(pixel, 2);
        }
        out[(c - from) * 3] = r;
        out[(c - from) * 3 + 1] = g;
        out[(c - from) * 3 + 2] = b;
    }
}

bool isOpaque(const uchar *row, std::size_t bytes)
{
    std::size_t offset = 0;
#ifdef DAZZ_GRID_SSE2
    const __m128i opaque = _mm_set1_epi8(-1);
    __m128i all = opaque;
    for (; offset + 16 <= bytes; offset += 16)
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + offset)));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(all, opaque)) & 0x8888) != 0x8888)
        return false;
#endif
    // all pixels at once, so that the check vectorises
    std::uint32_t together = 0xFFFFFFFF;
    for (; offset < bytes; offset += 4) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + offset, 4);
        together &= pixel;
    }
    uchar alphas[4];
    std::memcpy(alphas, &together, 4);
    return alphas[3] == 255;
}

// Most pictures have no transparency: their rows skip the table.
void lineSums(const uchar *row,
              std::size_t rowBytes,
              const Spans &columns,
              const std::vector<double> &overWhite,
              double *out)
{
    if (isOpaque(row, rowBytes))
        lineSumsOf(row,
                   columns,
                   Opaque{overWhite.data() + std::size_t{255} * 256},
                   out,
                   0,
                   columns.first.size());
    else
        lineSumsOf(row, columns, OverWhite{overWhite.data()}, out, 0, columns.first.size());
}

std::uint32_t channelOf(double sum, double area)
{
    return static_cast<std::uint32_t>(std::clamp(roundToInt(sum / area), 0, 255));
}

// One output row of opaque pixels by a quicker way than the defined one: the cell sums
// gathered from integer sums of the whole pixels (exact in any order) and the edges' weights.
// They differ from the defined double sums by well under 1e-9 of them, so a channel's average
// rounds the same unless it lies within 1e-6 of a half; such a cell is worked out the defined
// way.
class OpaqueRowShrink
{
public:
    OpaqueRowShrink(const PicturePixels &pixels, const Spans &columns, const Spans &rows)
        : m_bytes(reinterpret_cast<const uchar *>(pixels.rgba().constData()))
        , m_stride(static_cast<std::ptrdiff_t>(pixels.width()) * 4)
        , m_columns(columns)
        , m_rows(rows)
        , m_left(static_cast<std::size_t>(columns.first.front()))
        , m_width(static_cast<std::size_t>(columns.last.back()) + 1 - m_left)
        , m_totals(m_width * 4)
    {}

    // false, and nothing written, when a pixel of the row's cells is not opaque
    bool shrink(std::size_t r, std::uint32_t *out)
    {
        const std::int32_t top = m_rows.first[r];
        const std::int32_t bottom = m_rows.last[r];
        const std::size_t bytes = m_width * 4;
        if (!isOpaque(rowAt(top), bytes) || !isOpaque(rowAt(bottom), bytes))
            return false;
        const auto inner = static_cast<std::size_t>(std::max(0, bottom - top - 1));
        if (inner > 0 && !sumRows(rowAt(top + 1), inner, bytes))
            return false;
        const double topWeight = m_rows.firstWeight[r];
        const double bottomWeight = m_rows.lastWeight[r];
        const std::size_t n = m_columns.first.size();
        for (std::size_t c = 0; c < n; ++c) {
            const std::array<double, 3> upper = across(rowAt(top), c);
            std::array<double, 3> sums{};
            if (top == bottom) {
                for (std::size_t channel = 0; channel < 3; ++channel)
                    sums[channel] = topWeight * upper[channel];
            } else {
                const std::array<double, 3> lower = across(rowAt(bottom), c);
                const std::array<double, 3> middle =
                    inner > 0 ? across(m_totals.data(), c) : std::array<double, 3>{};
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    sums[channel] = middle[channel] + topWeight * upper[channel]
                                    + bottomWeight * lower[channel];
                }
            }
            const double area = m_columns.total[c] * m_rows.total[r];
            std::uint32_t color = 0;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const double average = sums[channel] / area;
                const double fraction = average - static_cast<double>(static_cast<int>(average));
                if (std::abs(fraction - 0.5) < 1e-6) {
                    color = definedCell(r, c);
                    break;
                }
                color = color * 256
                        + static_cast<std::uint32_t>(std::clamp(roundToInt(average), 0, 255));
            }
            out[c] = color;
        }
        return true;
    }

private:
    const uchar *rowAt(std::int32_t y) const
    {
        return m_bytes + m_stride * y + static_cast<std::ptrdiff_t>(m_left) * 4;
    }

    // Per byte of the cells' columns, its sum over `count` rows from `row` into m_totals;
    // false when an alpha among them is not 255.
    bool sumRows(const uchar *row, std::size_t count, std::size_t bytes)
    {
        std::uint32_t *totals = m_totals.data();
        std::size_t i = 0;
        bool opaque = true;
#ifdef DAZZ_GRID_SSE2
        const __m128i zero = _mm_setzero_si128();
        __m128i together = _mm_set1_epi8(-1);
        for (; i + 16 <= bytes; i += 16) {
            __m128i sums[4] = {zero, zero, zero, zero};
            for (std::size_t done = 0; done < count;) {
                // 16-bit lanes hold up to 257 times 255
                const std::size_t chunk = std::min<std::size_t>(count - done, 257);
                __m128i low = zero;
                __m128i high = zero;
                const uchar *pixels = row + m_stride * static_cast<std::ptrdiff_t>(done) + i;
                for (std::size_t k = 0; k < chunk; ++k, pixels += m_stride) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels));
                    together = _mm_and_si128(together, v);
                    low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
                    high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
                }
                sums[0] = _mm_add_epi32(sums[0], _mm_unpacklo_epi16(low, zero));
                sums[1] = _mm_add_epi32(sums[1], _mm_unpackhi_epi16(low, zero));
                sums[2] = _mm_add_epi32(sums[2], _mm_unpacklo_epi16(high, zero));
                sums[3] = _mm_add_epi32(sums[3], _mm_unpackhi_epi16(high, zero));
                done += chunk;
            }
            for (int part = 0; part < 4; ++part)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(totals + i + part * 4), sums[part]);
        }
        const int alphas = _mm_movemask_epi8(_mm_cmpeq_epi8(together, _mm_set1_epi8(-1)));
        opaque = (alphas & 0x8888) == 0x8888;
#endif
        for (; i < bytes; ++i) {
            std::uint32_t sum = 0;
            for (std::size_t k = 0; k < count; ++k) {
                const uchar value = row[m_stride * static_cast<std::ptrdiff_t>(k) + i];
                sum += value;
                opaque = opaque && (i % 4 != 3 || value == 255);
            }
            totals[i] = sum;
        }
        return opaque;
    }

    // Column c's weighted sums across one line of channel values (four per pixel).
    template <typename T>
    std::array<double, 3> across(const T *line, std::size_t c) const
    {
        const std::size_t first = static_cast<std::size_t>(m_columns.first[c]) - m_left;
        const std::size_t last = static_cast<std::size_t>(m_columns.last[c]) - m_left;
        std::array<double, 3> sums{};
        const double firstWeight = m_columns.firstWeight[c];
        for (std::size_t channel = 0; channel < 3; ++channel)
            sums[channel] = firstWeight * line[first * 4 + channel];
        if (last == first)
            return sums;
        std::uint64_t red = 0;
        std::uint64_t green = 0;
        std::uint64_t blue = 0;
        for (const T *pixel = line + (first + 1) * 4; pixel < line + last * 4; pixel += 4) {
            red += pixel[0];
            green += pixel[1];
            blue += pixel[2];
        }
        const double lastWeight = m_columns.lastWeight[c];
        const std::array<std::uint64_t, 3> whole{red, green, blue};
        for (std::size_t channel = 0; channel < 3; ++channel) {
            sums[channel] +=
                static_cast<double>(whole[channel]) + lastWeight * line[last * 4 + channel];
        }
        return sums;
    }

    // The cell as the definition sums it.
    std::uint32_t definedCell(std::size_t r, std::size_t c) const
    {
        const Opaque levels{overWhiteTable().data() + std::size_t{255} * 256};
        std::array<double, 3> sums{};
        for (std::int32_t y = m_rows.first[r]; y <= m_rows.last[r]; ++y) {
            std::array<double, 3> line{};
            lineSumsOf(m_bytes + m_stride * y, m_columns, levels, line.data(), c, c + 1);
            const double weight = m_rows.weightOf(r, y);
            for (std::size_t channel = 0; channel < 3; ++channel)
                sums[channel] += weight * line[channel];
        }
        const double area = m_columns.total[c] * m_rows.total[r];
        return channelOf(sums[0], area) * 65536 + channelOf(sums[1], area) * 256
               + channelOf(sums[2], area);
    }

    const uchar *m_bytes;
    std::ptrdiff_t m_stride;
    const Spans &m_columns;
    const Spans &m_rows;
    std::size_t m_left;  // the first picture column any cell covers
    std::size_t m_width; // the picture columns the cells cover
    std::vector<std::uint32_t> m_totals;
};

void shrink(const PicturePixels &pixels,
            const Spans &columns,
            const Spans &rows,
            const DrillGridOptions &options,
            Buffer<std::uint32_t> &cells)
{
    const std::size_t columnCount = columns.first.size();
    const std::size_t rowCount = rows.first.size();
    cells.resize(columnCount * rowCount);
    const auto *bytes = reinterpret_cast<const uchar *>(pixels.rgba().constData());
    const auto stride = static_cast<std::ptrdiff_t>(pixels.width()) * 4;
    const std::vector<double> &overWhite = overWhiteTable();
    // the quick way's work per cell pays off from about 20 pixels a cell
    const double cellPixels = static_cast<double>(columns.last.back() + 1 - columns.first.front())
                              / static_cast<double>(columnCount)
                              * static_cast<double>(rows.last.back() + 1 - rows.first.front())
                              / static_cast<double>(rowCount);
    // (and its 32-bit column totals hold any picture up to 2^24 rows)
    const bool quickly = cellPixels >= 20 && pixels.height() < (1 << 24);
    parallelFor(threadCountOf(options), rowCount, 8, [&](std::size_t from, std::size_t to, auto) {
        OpaqueRowShrink quick(pixels, columns, rows);
        std::vector<double> line(columnCount * 3);
        std::vector<double> sums(columnCount * 3);
        std::int32_t lineRow = -1; // the source row whose sums `line` holds
        for (std::size_t r = from; r < to; ++r) {
            throwIfCancelled(options);
            if (quickly && quick.shrink(r, cells.begin() + r * columnCount))
                continue;
            std::fill(sums.begin(), sums.end(), 0.0);
            for (std::int32_t y = rows.first[r]; y <= rows.last[r]; ++y) {
                if (y != lineRow) {
                    lineSums(bytes + stride * y,
                             static_cast<std::size_t>(stride),
                             columns,
                             overWhite,
                             line.data());
                    lineRow = y;
                }
                const double weight = rows.weightOf(r, y);
                for (std::size_t i = 0; i < sums.size(); ++i)
                    sums[i] += weight * line[i];
            }
            for (std::size_t c = 0; c < columnCount; ++c) {
                const double area = columns.total[c] * rows.total[r];
                cells[r * columnCount + c] = channelOf(sums[c * 3], area) * 65536
                                             + channelOf(sums[c * 3 + 1], area) * 256
                                             + channelOf(sums[c * 3 + 2], area);
            }
        }
    });
}

// ---- shades: the distinct shrunk colours with their counts and Lab values ----

constexpr std::size_t kMinKeysPerPart = 16384;

// Sorts (colour << 32 | cell) keys by their 24-bit colour, keeping cells in order. Each pass
// counts the digits part by part, so that every part knows where its keys go and the parts
// scatter at the same time; a stable sort however many parts there are.
void radixSortByColor(Buffer<std::uint64_t> &keys, Buffer<std::uint64_t> &buffer, int threads)
{
    const std::size_t n = keys.size();
    buffer.resize(n);
    const std::size_t parts = partsFor(threads, n, kMinKeysPerPart);
    std::vector<std::array<std::size_t, 256>> offsets(parts);
    for (int shift = 32; shift < 56; shift += 8) {
        parallelFor(
            threads, n, kMinKeysPerPart, [&](std::size_t from, std::size_t to, std::size_t part) {
                std::array<std::size_t, 256> &counts = offsets[part];
                counts.fill(0);
                for (std::size_t i = from; i < to; ++i)
                    ++counts[(keys[i] >> shift) & 0xFF];
            });
        std::size_t start = 0;
        for (std::size_t digit = 0; digit < 256; ++digit) {
            for (std::size_t part = 0; part < parts; ++part) {
                const std::size_t count = offsets[part][digit];
                offsets[part][digit] = start;
                start += count;
            }
        }
        parallelFor(
            threads, n, kMinKeysPerPart, [&](std::size_t from, std::size_t to, std::size_t part) {
                std::array<std::size_t, 256> &next = offsets[part];
                for (std::size_t i = from; i < to; ++i)
                    buffer[next[(keys[i] >> shift) & 0xFF]++] = keys[i];
            });
        keys.swap(buffer);
    }
}

struct Lab
{
    std::int32_t l = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const Lab &) const = default;
};

const std::array<double, 256> &linearLight()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int level = 0; level < 256; ++level) {
            const double c = level / 255.0;
            values[static_cast<std::size_t>(level)] =
                c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

// The cube root from a first guess read off the float's bits and two Halley steps: off
// std::pow(t, 1/3) by under 1e-14 over the curve's range (0.008856 … 1.1], about five times
// faster, which counts with hundreds of thousands of distinct colours per build.
struct QuickCubeRoot
{
    double operator()(double t) const
    {
        const auto bits = std::bit_cast<std::uint64_t>(t) / 3 + 0x2A9F7893782DA1CEULL;
        double y = std::bit_cast<double>(bits);
        for (int step = 0; step < 2; ++step) {
            const double cube = y * y * y;
            y = y * (cube + 2 * t) / (2 * cube + t);
        }
        return y;
    }
};

struct ExactCubeRoot
{
    double operator()(double t) const { return std::pow(t, 1.0 / 3); }
};

// L, a and b times 128, before rounding.
template <typename CubeRoot>
std::array<double, 3> scaledLabOf(std::uint32_t rgb, CubeRoot cubeRoot)
{
    const auto curve = [cubeRoot](double t) {
        return t > 0.008856 ? cubeRoot(t) : 7.787 * t + 16.0 / 116;
    };
    const std::array<double, 256> &linear = linearLight();
    const double r = linear[(rgb >> 16) & 0xFF];
    const double g = linear[(rgb >> 8) & 0xFF];
    const double b = linear[rgb & 0xFF];
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = curve(x / 0.95047);
    const double fy = curve(y);
    const double fz = curve(z / 1.08883);
    return {(116 * fy - 16) * 128, (fx - fy) * 500 * 128, (fy - fz) * 200 * 128};
}

// CIE Lab (D65) of a 24-bit colour, each value times 128. The quick cube root's error moves
// the scaled values by under 1e-9, so it rounds as std::pow does unless a value lies that
// close to a half; over all 2^24 colours none comes nearer than 8e-9, and the guard below
// takes std::pow wherever one would.
Lab labOf(std::uint32_t rgb)
{
    const auto nearHalf = [](double v) { return std::abs(v - std::floor(v) - 0.5) < 1e-6; };
    std::array<double, 3> scaled = scaledLabOf(rgb, QuickCubeRoot{});
    if (std::ranges::any_of(scaled, nearHalf))
        scaled = scaledLabOf(rgb, ExactCubeRoot{});
    return {roundToInt(scaled[0]), roundToInt(scaled[1]), roundToInt(scaled[2])};
}

// Finds the nearest of a list of Lab points: the smallest squared distance, the lowest list
// index among equal ones (the answer a plain scan in list order gives). Points are kept sorted
// by L so that a search only visits those whose L difference alone is not above the best.
class NearestSearch
{
public:
    explicit NearestSearch(const std::vector<Lab> &points)
    {
        m_sorted.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            m_sorted.push_back({points[i], static_cast<std::uint32_t>(i)});
        std::sort(m_sorted.begin(), m_sorted.end(), [](const Entry &x, const Entry &y) {
            return x.lab.l < y.lab.l || (x.lab.l == y.lab.l && x.index < y.index);
        });
    }

    std::size_t nearest(const Lab &p) const
    {
        Best best;
        const auto middle = std::lower_bound(
            m_sorted.begin(), m_sorted.end(), p.l, [](const Entry &e, std::int32_t l) {
                return e.lab.l < l;
            });
        auto up = middle;
        auto down = middle;
        bool upOpen = up != m_sorted.end();
        bool downOpen = down != m_sorted.begin();
        while (upOpen || downOpen) {
            if (upOpen) {
                upOpen = visit(p, *up, best) && ++up != m_sorted.end();
            }
            if (downOpen) {
                --down;
                downOpen = visit(p, *down, best) && down != m_sorted.begin();
            }
        }
        return best.index;
    }

private:
    struct Entry
    {
        Lab lab;
        std::uint32_t index;
    };

    struct Best
    {
        std::int64_t distance = std::numeric_limits<std::int64_t>::max();
        std::uint32_t index = 0;

        bool beatenBy(std::int64_t d, std::uint32_t i) const
        {
            return d < distance || (d == distance && i < index);
        }
    };

    // false once the L difference alone is above the best: every later point is further
    static bool visit(const Lab &p, const Entry &e, Best &best)
    {
        const std::int64_t dl = p.l - e.lab.l;
        std::int64_t d = dl * dl;
        if (d > best.distance)
            return false;
        const std::int64_t da = p.a - e.lab.a;
        d += da * da;
        if (!best.beatenBy(d, e.index))
            return true;
        const std::int64_t db = p.b - e.lab.b;
        d += db * db;
        if (best.beatenBy(d, e.index)) {
            best.distance = d;
            best.index = e.index;
        }
        return true;
    }

    std::vector<Entry> m_sorted;
};

struct Shades
{
    Buffer<std::uint32_t> colors; // ascending
    Buffer<std::uint32_t> counts;
    Buffer<Lab> lab;
    Buffer<std::uint32_t> shadeOfCell; // position in `colors` of each cell's colour

    std::size_t size() const { return colors.size(); }

    // `keys` and `spare` are scratch space.
    void collect(const Buffer<std::uint32_t> &cells,
                 Buffer<std::uint64_t> &keys,
                 Buffer<std::uint64_t> &spare,
                 const DrillGridOptions &options)
    {
        // sorting cell numbers along with the colours finds each cell's shade without a search
        const int threads = threadCountOf(options);
        const std::size_t n = cells.size();
        keys.resize(n);
        parallelFor(threads, n, kMinKeysPerPart, [&](std::size_t from, std::size_t to, auto) {
            for (std::size_t i = from; i < to; ++i)
                keys[i] = (static_cast<std::uint64_t>(cells[i]) << 32) | i;
        });
        radixSortByColor(keys, spare, threads);
        throwIfCancelled(options);
        const auto colorAt = [&](std::size_t i) {
            return static_cast<std::uint32_t>(keys[i] >> 32);
        };
        const auto startsShade = [&](std::size_t i) {
            return i == 0 || colorAt(i) != colorAt(i - 1);
        };
        // the shades each part starts, then their numbers from the parts before
        std::vector<std::size_t> firstShade(partsFor(threads, n, kMinKeysPerPart) + 1);
        parallelFor(
            threads, n, kMinKeysPerPart, [&](std::size_t from, std::size_t to, std::size_t part) {
                std::size_t starts = 0;
                for (std::size_t i = from; i < to; ++i)
                    starts += startsShade(i) ? 1 : 0;
                firstShade[part + 1] = starts;
            });
        for (std::size_t part = 1; part < firstShade.size(); ++part)
            firstShade[part] += firstShade[part - 1];
        const std::size_t shades = firstShade.back();
        shadeOfCell.resize(n);
        colors.resize(shades);
        counts.resize(shades);
        parallelFor(
            threads, n, kMinKeysPerPart, [&](std::size_t from, std::size_t to, std::size_t part) {
                std::size_t shade = firstShade[part] - 1; // wraps; the first start brings it back
                for (std::size_t i = from; i < to; ++i) {
                    if (startsShade(i)) {
                        ++shade;
                        std::size_t end = i + 1;
                        while (end < n && colorAt(end) == colorAt(i))
                            ++end;
                        colors[shade] = colorAt(i);
                        counts[shade] = static_cast<std::uint32_t>(end - i);
                    }
                    shadeOfCell[keys[i] & 0xFFFFFFFF] = static_cast<std::uint32_t>(shade);
                }
            });
        throwIfCancelled(options);
        lab.resize(shades);
        parallelFor(threads, shades, 1024, [&](std::size_t from, std::size_t to, auto) {
            for (std::size_t i = from; i < to; ++i)
                lab[i] = labOf(colors[i]);
        });
    }
};

// ---- nearest centre by buckets ----

// The shades' Lab bounds cut into up to 32 × 32 × 32 buckets, and the bucket each shade is in.
// Fixed for a build: every search for the nearest of a few centres over all the shades then
// looks only at the centres that can be nearest to some point of the shade's bucket.
struct ShadeBuckets
{
    std::array<std::int32_t, 3> low{};
    std::array<std::int32_t, 3> width{};
    std::int32_t side = 1;
    std::vector<std::uint32_t> occupied; // numbers of the buckets that hold shades, ascending
    Buffer<std::uint32_t> slotOfShade;   // position in `occupied` of each shade's bucket

    void sortOut(const Buffer<Lab> &lab)
    {
        ShadeBuckets &buckets = *this;
        buckets.occupied.clear();
        // about eight shades a bucket, so that sorting out the centres costs less than it saves;
        // beyond 32 a side the sorting out costs more than the smaller buckets save
        buckets.side = std::clamp(
            static_cast<std::int32_t>(std::cbrt(static_cast<double>(lab.size()) / 8)), 1, 32);
        std::array<std::int32_t, 3> high{};
        for (int channel = 0; channel < 3; ++channel) {
            buckets.low[channel] = std::numeric_limits<std::int32_t>::max();
            high[channel] = std::numeric_limits<std::int32_t>::min();
        }
        for (const Lab &p : lab) {
            const std::array<std::int32_t, 3> v{p.l, p.a, p.b};
            for (int channel = 0; channel < 3; ++channel) {
                buckets.low[channel] = std::min(buckets.low[channel], v[channel]);
                high[channel] = std::max(high[channel], v[channel]);
            }
        }
        for (int channel = 0; channel < 3; ++channel) {
            const std::int64_t range =
                static_cast<std::int64_t>(high[channel]) - buckets.low[channel] + 1;
            buckets.width[channel] = static_cast<std::int32_t>(
                std::max<std::int64_t>(1, (range + buckets.side - 1) / buckets.side));
        }
        const auto count = static_cast<std::size_t>(buckets.side) * buckets.side * buckets.side;
        std::vector<std::uint32_t> slotOfBucket(count, std::numeric_limits<std::uint32_t>::max());
        buckets.slotOfShade.resize(lab.size());
        std::vector<char> used(count);
        for (std::size_t i = 0; i < lab.size(); ++i) {
            const std::uint32_t bucket = buckets.bucketOf(lab[i]);
            buckets.slotOfShade[i] = bucket; // the bucket's slot below
            used[bucket] = 1;
        }
        for (std::size_t bucket = 0; bucket < count; ++bucket) {
            if (used[bucket]) {
                slotOfBucket[bucket] = static_cast<std::uint32_t>(buckets.occupied.size());
                buckets.occupied.push_back(static_cast<std::uint32_t>(bucket));
            }
        }
        for (std::size_t i = 0; i < lab.size(); ++i)
            buckets.slotOfShade[i] = slotOfBucket[buckets.slotOfShade[i]];
    }

    std::uint32_t bucketOf(const Lab &p) const
    {
        const std::array<std::int32_t, 3> v{p.l, p.a, p.b};
        std::uint32_t bucket = 0;
        for (int channel = 0; channel < 3; ++channel) {
            bucket = bucket * static_cast<std::uint32_t>(side)
                     + static_cast<std::uint32_t>((v[channel] - low[channel]) / width[channel]);
        }
        return bucket;
    }
};

// The nearest of a few centres (at most 64) for each shade: the smallest squared distance, the
// lowest index among equal ones (the answer of a plain scan in centre order). Each bucket lists
// the centres whose nearest point of the bucket is not further than the nearest of all
// centres' furthest points: no other centre can be nearest to, or tie for, a shade in it.
// The list runs from the centre nearest to the bucket outwards, so a search stops at the first
// centre whose distance to the bucket alone is above the best found.
class BucketSearch
{
public:
    BucketSearch(const ShadeBuckets &buckets, const std::vector<Lab> &centres, int threads)
        : m_buckets(buckets)
        , m_centres(centres)
        , m_stride(centres.size())
        , m_counts(buckets.occupied.size())
        , m_candidates(buckets.occupied.size() * centres.size())
        , m_reaches(buckets.occupied.size() * centres.size())
    {
        measureAxes();
        parallelFor(
            threads, buckets.occupied.size(), 16, [&](std::size_t from, std::size_t to, auto) {
                std::vector<std::int64_t> nearestOf(m_stride);
                for (std::size_t slot = from; slot < to; ++slot)
                    sortOut(slot, nearestOf);
            });
    }

    std::size_t nearest(std::size_t shade, const Lab &p) const
    {
        const std::size_t slot = m_buckets.slotOfShade[shade];
        const std::uint8_t *candidate = m_candidates.begin() + slot * m_stride;
        const std::uint8_t *end = candidate + m_counts[slot];
        const std::int64_t *reach = m_reaches.begin() + slot * m_stride;
        std::size_t best = *candidate;
        std::int64_t bestDistance = distance(p, m_centres[best]);
        for (++candidate, ++reach; candidate < end && *reach <= bestDistance;
             ++candidate, ++reach) {
            const std::int64_t d = distance(p, m_centres[*candidate]);
            if (d < bestDistance || (d == bestDistance && *candidate < best)) {
                bestDistance = d;
                best = *candidate;
            }
        }
        return best;
    }

private:
    static std::int64_t distance(const Lab &p, const Lab &q)
    {
        const std::int64_t dl = p.l - q.l;
        const std::int64_t da = p.a - q.a;
        const std::int64_t db = p.b - q.b;
        return dl * dl + da * da + db * db;
    }

    // A bucket's squared distances to a centre are sums over the three channels, and along
    // one channel a bucket only has `side` places: the terms are worked out once a build.
    void measureAxes()
    {
        const auto side = static_cast<std::size_t>(m_buckets.side);
        m_gaps.resize(3 * side * m_stride);
        m_spans.resize(3 * side * m_stride);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            for (std::size_t place = 0; place < side; ++place) {
                const std::int64_t lo =
                    m_buckets.low[channel]
                    + static_cast<std::int64_t>(place) * m_buckets.width[channel];
                const std::int64_t hi = lo + m_buckets.width[channel] - 1;
                for (std::size_t k = 0; k < m_stride; ++k) {
                    const Lab &c = m_centres[k];
                    const std::int64_t v = channel == 0 ? c.l : channel == 1 ? c.a : c.b;
                    const std::int64_t gap = std::max<std::int64_t>({lo - v, v - hi, 0});
                    const std::int64_t reach = std::max(v - lo, hi - v);
                    const std::size_t at = (channel * side + place) * m_stride + k;
                    m_gaps[at] = gap * gap;
                    m_spans[at] = reach * reach;
                }
            }
        }
    }

    void sortOut(std::size_t slot, std::vector<std::int64_t> &nearestOf)
    {
        const auto side = static_cast<std::size_t>(m_buckets.side);
        std::uint32_t bucket = m_buckets.occupied[slot];
        std::array<std::size_t, 3> rows{}; // where each channel's terms for this bucket start
        for (std::size_t channel = 3; channel-- > 0;) {
            rows[channel] = (channel * side + bucket % side) * m_stride;
            bucket /= static_cast<std::uint32_t>(side);
        }
        std::int64_t limit = std::numeric_limits<std::int64_t>::max();
        for (std::size_t k = 0; k < m_stride; ++k) {
            nearestOf[k] = m_gaps[rows[0] + k] + m_gaps[rows[1] + k] + m_gaps[rows[2] + k];
            limit =
                std::min(limit, m_spans[rows[0] + k] + m_spans[rows[1] + k] + m_spans[rows[2] + k]);
        }
        std::uint8_t *out = m_candidates.begin() + slot * m_stride;
        std::uint8_t count = 0;
        for (std::size_t k = 0; k < m_stride; ++k) {
            if (nearestOf[k] <= limit)
                out[count++] = static_cast<std::uint8_t>(k);
        }
        std::sort(out, out + count, [&](std::uint8_t x, std::uint8_t y) {
            return nearestOf[x] < nearestOf[y] || (nearestOf[x] == nearestOf[y] && x < y);
        });
        std::int64_t *reaches = m_reaches.begin() + slot * m_stride;
        for (std::uint8_t i = 0; i < count; ++i)
            reaches[i] = nearestOf[out[i]];
        m_counts[slot] = count;
    }

    const ShadeBuckets &m_buckets;
    const std::vector<Lab> &m_centres;
    std::size_t m_stride;
    std::vector<std::uint8_t> m_counts;
    Buffer<std::uint8_t> m_candidates; // only each bucket's first m_counts are written
    Buffer<std::int64_t> m_reaches;    // each candidate's squared distance to the bucket
    std::vector<std::int64_t> m_gaps;  // per channel, place and centre: squared gap
    std::vector<std::int64_t> m_spans; // the same for the furthest point
};

// ---- median cut ----

struct Box
{
    std::size_t start = 0;
    std::size_t end = 0; // exclusive
    std::int64_t weight = 0;
    std::array<std::int64_t, 3> sums{};
    std::array<std::int32_t, 3> mins{};
    std::array<std::int32_t, 3> maxs{};

    int widestChannel() const
    {
        int widest = 0;
        for (int channel = 1; channel < 3; ++channel) {
            if (maxs[channel] - mins[channel] > maxs[widest] - mins[widest])
                widest = channel;
        }
        return widest;
    }

    bool splittable() const
    {
        const int channel = widestChannel();
        return mins[channel] < maxs[channel];
    }
};

// A shade as the median cut moves it around: the boxes only ever depend on which shades they
// hold, so the cut reorders copies of the shades themselves, read front to back, rather than
// an order of positions into them.
struct CountedLab
{
    std::array<std::int32_t, 3> lab;
    std::uint32_t count;
};

// Large boxes are cut in parts on several threads; their integer statistics and counts merge
// exactly, and the halves hold the same shades whichever way the partition runs.
constexpr std::size_t kMinShadesPerCutPart = 32768;

Box boxOver(std::size_t start, std::size_t end, const Buffer<CountedLab> &shades)
{
    Box box;
    box.start = start;
    box.end = end;
    box.mins.fill(std::numeric_limits<std::int32_t>::max());
    box.maxs.fill(std::numeric_limits<std::int32_t>::min());
    for (std::size_t i = start; i < end; ++i) {
        const CountedLab &shade = shades[i];
        const std::int64_t count = shade.count;
        box.weight += count;
        for (int channel = 0; channel < 3; ++channel) {
            const std::int32_t value = shade.lab[static_cast<std::size_t>(channel)];
            box.sums[channel] += count * value;
            box.mins[channel] = std::min(box.mins[channel], value);
            box.maxs[channel] = std::max(box.maxs[channel], value);
        }
    }
    return box;
}

Box boxOver(std::size_t start, std::size_t end, const Buffer<CountedLab> &shades, int threads)
{
    const std::size_t n = end - start;
    std::vector<Box> parts(partsFor(threads, n, kMinShadesPerCutPart));
    if (parts.size() == 1)
        return boxOver(start, end, shades);
    parallelFor(
        threads, n, kMinShadesPerCutPart, [&](std::size_t from, std::size_t to, std::size_t part) {
            parts[part] = boxOver(start + from, start + to, shades);
        });
    Box box = parts.front();
    box.end = end;
    for (std::size_t part = 1; part < parts.size(); ++part) {
        box.weight += parts[part].weight;
        for (int channel = 0; channel < 3; ++channel) {
            box.sums[channel] += parts[part].sums[channel];
            box.mins[channel] = std::min(box.mins[channel], parts[part].mins[channel]);
            box.maxs[channel] = std::max(box.maxs[channel], parts[part].maxs[channel]);
        }
    }
    return box;
}

// `bins` is scratch space.
std::int32_t splitValueOf(const Box &box,
                          int channel,
                          const Buffer<CountedLab> &shades,
                          std::vector<std::int64_t> &bins,
                          int threads)
{
    const std::int32_t low = box.mins[channel];
    const std::int32_t high = box.maxs[channel];
    const auto c = static_cast<std::size_t>(channel);
    const auto binCount = static_cast<std::size_t>(high - low) + 1;
    const std::size_t n = box.end - box.start;
    const std::size_t parts = partsFor(threads, n, kMinShadesPerCutPart);
    std::vector<std::vector<std::int64_t>> partBins(parts - 1);
    bins.assign(binCount, 0);
    parallelFor(
        threads, n, kMinShadesPerCutPart, [&](std::size_t from, std::size_t to, std::size_t part) {
            std::vector<std::int64_t> *own = &bins;
            if (part > 0) {
                own = &partBins[part - 1];
                own->assign(binCount, 0);
            }
            for (std::size_t i = box.start + from; i < box.start + to; ++i)
                (*own)[static_cast<std::size_t>(shades[i].lab[c] - low)] += shades[i].count;
        });
    for (const std::vector<std::int64_t> &part : partBins) {
        for (std::size_t bin = 0; bin < binCount; ++bin)
            bins[bin] += part[bin];
    }
    std::int32_t split = low;
    std::int64_t bestScore = std::numeric_limits<std::int64_t>::max();
    std::int64_t running = 0;
    for (std::size_t bin = 0; bin + 1 < bins.size(); ++bin) {
        if (bins[bin] == 0)
            continue;
        running += bins[bin];
        const std::int64_t score = std::abs(2 * running - box.weight);
        if (score < bestScore) {
            bestScore = score;
            split = low + static_cast<std::int32_t>(bin);
        }
    }
    return split;
}

// Moves the box's shades with channel values up to `split` to its front; returns where the
// rest starts. `spare` is scratch space as large as `shades`.
std::size_t partitionBox(const Box &box,
                         std::size_t channel,
                         std::int32_t split,
                         Buffer<CountedLab> &shades,
                         Buffer<CountedLab> &spare,
                         int threads)
{
    const std::size_t n = box.end - box.start;
    const std::size_t parts = partsFor(threads, n, kMinShadesPerCutPart);
    if (parts == 1) {
        std::size_t lower = box.start;
        std::size_t upper = box.end; // one past the upper index
        while (lower < upper) {
            if (shades[lower].lab[channel] > split) {
                --upper;
                std::swap(shades[lower], shades[upper]);
            } else {
                ++lower;
            }
        }
        return lower;
    }
    // count each part's lower shades, then every part copies its shades to their places
    std::vector<std::size_t> lowerOf(parts);
    parallelFor(
        threads, n, kMinShadesPerCutPart, [&](std::size_t from, std::size_t to, std::size_t part) {
            std::size_t lower = 0;
            for (std::size_t i = box.start + from; i < box.start + to; ++i)
                lower += shades[i].lab[channel] <= split ? 1 : 0;
            lowerOf[part] = lower;
        });
    std::vector<std::size_t> nextLower(parts);
    std::vector<std::size_t> nextUpper(parts);
    std::size_t lowerEnd = box.start;
    for (std::size_t part = 0; part < parts; ++part)
        lowerEnd += lowerOf[part];
    std::size_t lower = box.start;
    std::size_t upper = lowerEnd;
    for (std::size_t part = 0; part < parts; ++part) {
        nextLower[part] = lower;
        nextUpper[part] = upper;
        lower += lowerOf[part];
        upper += n * (part + 1) / parts - n * part / parts - lowerOf[part];
    }
    parallelFor(
        threads, n, kMinShadesPerCutPart, [&](std::size_t from, std::size_t to, std::size_t part) {
            for (std::size_t i = box.start + from; i < box.start + to; ++i) {
                const bool isLower = shades[i].lab[channel] <= split;
                spare[isLower ? nextLower[part]++ : nextUpper[part]++] = shades[i];
            }
        });
    parallelFor(threads, n, kMinShadesPerCutPart, [&](std::size_t from, std::size_t to, auto) {
        std::copy(spare.begin() + box.start + from,
                  spare.begin() + box.start + to,
                  shades.begin() + box.start + from);
    });
    return lowerEnd;
}

// `cut` and `spare` are scratch space.
std::vector<Lab> medianCut(const Shades &shades,
                           Buffer<CountedLab> &cut,
                           Buffer<CountedLab> &spare,
                           const DrillGridOptions &options)
{
    const int threads = threadCountOf(options);
    cut.resize(shades.size());
    spare.resize(shades.size());
    parallelFor(
        threads, cut.size(), kMinShadesPerCutPart, [&](std::size_t from, std::size_t to, auto) {
            for (std::size_t i = from; i < to; ++i) {
                const Lab &lab = shades.lab[i];
                cut[i] = {{lab.l, lab.a, lab.b}, shades.counts[i]};
            }
        });
    std::vector<Box> boxes{boxOver(0, cut.size(), cut, threads)};
    std::vector<std::int64_t> bins;
    while (boxes.size() < kMaxColors) {
        throwIfCancelled(options);
        std::size_t chosen = boxes.size();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].splittable()
                && (chosen == boxes.size() || boxes[i].weight > boxes[chosen].weight))
                chosen = i;
        }
        if (chosen == boxes.size())
            break;
        const Box box = boxes[chosen];
        const int channel = box.widestChannel();
        const std::int32_t split = splitValueOf(box, channel, cut, bins, threads);
        const std::size_t lower =
            partitionBox(box, static_cast<std::size_t>(channel), split, cut, spare, threads);
        boxes[chosen] = boxOver(box.start, lower, cut, threads);
        boxes.push_back(boxOver(lower, box.end, cut, threads));
    }
    std::vector<Lab> means;
    means.reserve(boxes.size());
    for (const Box &box : boxes) {
        const auto weight = static_cast<double>(box.weight);
        means.push_back({roundToInt(static_cast<double>(box.sums[0]) / weight),
                         roundToInt(static_cast<double>(box.sums[1]) / weight),
                         roundToInt(static_cast<double>(box.sums[2]) / weight)});
    }
    return means;
}

// ---- k-means ----

struct Accumulator
{
    std::vector<std::int64_t> weights;
    std::vector<std::array<std::int64_t, 3>> sums;

    explicit Accumulator(std::size_t centres)
        : weights(centres)
        , sums(centres)
    {}
};

std::vector<Lab> pickColors(const Shades &shades,
                            const ShadeBuckets &buckets,
                            std::vector<Lab> centres,
                            const DrillGridOptions &options)
{
    const int threads = threadCountOf(options);
    const std::size_t n = shades.colors.size();
    constexpr std::size_t kMinPerPart = 1024;
    std::vector<std::int64_t> weights(centres.size());
    for (int pass = 0; pass < kMeansPasses; ++pass) {
        throwIfCancelled(options);
        // integer sums add up the same in any order, so the parts merge exactly
        std::vector<Accumulator> parts(partsFor(threads, n, kMinPerPart),
                                       Accumulator(centres.size()));
        const BucketSearch search(buckets, centres, threads);
        parallelFor(
            threads, n, kMinPerPart, [&](std::size_t from, std::size_t to, std::size_t part) {
                Accumulator &acc = parts[part];
                for (std::size_t i = from; i < to; ++i) {
                    const Lab &lab = shades.lab[i];
                    const std::size_t k = search.nearest(i, lab);
                    const std::int64_t count = shades.counts[i];
                    acc.weights[k] += count;
                    acc.sums[k][0] += count * lab.l;
                    acc.sums[k][1] += count * lab.a;
                    acc.sums[k][2] += count * lab.b;
                }
            });
        std::fill(weights.begin(), weights.end(), 0);
        bool moved = false;
        for (std::size_t k = 0; k < centres.size(); ++k) {
            std::array<std::int64_t, 3> sums{};
            for (const Accumulator &acc : parts) {
                weights[k] += acc.weights[k];
                for (int channel = 0; channel < 3; ++channel)
                    sums[channel] += acc.sums[k][channel];
            }
            if (weights[k] > 0) {
                const auto weight = static_cast<double>(weights[k]);
                const Lab centre{roundToInt(static_cast<double>(sums[0]) / weight),
                                 roundToInt(static_cast<double>(sums[1]) / weight),
                                 roundToInt(static_cast<double>(sums[2]) / weight)};
                moved = moved || centre != centres[k];
                centres[k] = centre;
            }
        }
        // centres that stay put give the same pass again
        if (!moved)
            break;
    }
    std::vector<Lab> palette;
    for (std::size_t k = 0; k < centres.size(); ++k) {
        if (weights[k] > 0)
            palette.push_back(centres[k]);
    }
    return palette;
}

// ---- the colour set ----

// Colour-set indices nearest to the palette centres (lowest index among equals), distinct and
// ascending.
std::vector<std::size_t> moveToColorSet(const std::vector<Lab> &palette,
                                        const std::vector<Lab> &setLab)
{
    const NearestSearch search(setLab);
    std::vector<std::size_t> chosen;
    chosen.reserve(palette.size());
    for (const Lab &centre : palette)
        chosen.push_back(search.nearest(centre));
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
}

std::vector<Lab> colorSetLab(const QList<quint32> &colorSet)
{
    std::vector<Lab> lab;
    lab.reserve(static_cast<std::size_t>(colorSet.size()));
    for (const quint32 color : colorSet)
        lab.push_back(labOf(color & 0xFFFFFF));
    return lab;
}

// The big arrays of one build, handed on to the next: for the largest grids they come to tens
// of megabytes, and fresh memory costs a page fault per page on its first write, which took
// longer than the work that fills it. One workspace is kept; builds running beside it make
// their own.
struct Workspace
{
    Buffer<std::uint32_t> cells;
    Buffer<std::uint64_t> keys;
    Buffer<std::uint64_t> spareKeys;
    Shades shades;
    ShadeBuckets buckets;
    Buffer<CountedLab> cut;
    Buffer<CountedLab> spareCut;
    Buffer<std::uint8_t> shadeCandidate;
};

class KeptWorkspace
{
public:
    std::unique_ptr<Workspace> take()
    {
        const std::lock_guard lock(m_mutex);
        return m_kept ? std::move(m_kept) : std::make_unique<Workspace>();
    }

    void giveBack(std::unique_ptr<Workspace> workspace)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_kept || m_kept->cells.capacity() < workspace->cells.capacity())
            m_kept = std::move(workspace);
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<Workspace> m_kept;
};

KeptWorkspace &keptWorkspace()
{
    static KeptWorkspace kept;
    return kept;
}

// A workspace for the lifetime of one build, given back however the build ends.
class BorrowedWorkspace
{
public:
    BorrowedWorkspace()
        : m_workspace(keptWorkspace().take())
    {}

    ~BorrowedWorkspace() { keptWorkspace().giveBack(std::move(m_workspace)); }

    BorrowedWorkspace(const BorrowedWorkspace &) = delete;
    BorrowedWorkspace &operator=(const BorrowedWorkspace &) = delete;

    Workspace *operator->() const { return m_workspace.get(); }

private:
    std::unique_ptr<Workspace> m_workspace;
};

} // namespace

QString DrillGridArgumentError::typeName() const
{
    return u"ArgumentError"_s;
}

DrillGridCancelled::DrillGridCancelled()
    : Error(u"The drill grid build was cancelled"_s)
{}

QString DrillGridCancelled::typeName() const
{
    return u"DrillGridCancelled"_s;
}

PicturePixels::PicturePixels(QByteArray rgba, int width, int height)
    : m_rgba(std::move(rgba))
    , m_width(width)
    , m_height(height)
{
    const long long needed = static_cast<long long>(std::max(width, 0))
                             * static_cast<long long>(std::max(height, 0)) * 4;
    if (width <= 0 || height <= 0 || m_rgba.size() != needed) {
        throw DrillGridArgumentError(u"A %1×%2 picture needs %3 bytes, got %4"_s.arg(width)
                                         .arg(height)
                                         .arg(static_cast<long long>(width) * height * 4)
                                         .arg(m_rgba.size()));
    }
}

CropRect
canvasCrop(int pictureWidth, int pictureHeight, double canvasWidthMm, double canvasHeightMm)
{
    const double pw = pictureWidth;
    const double ph = pictureHeight;
    if (pw * canvasHeightMm > ph * canvasWidthMm) {
        const double width = std::min(ph * canvasWidthMm / canvasHeightMm, pw);
        return {(pw - width) / 2, 0, width, ph};
    }
    const double height = std::min(pw * canvasHeightMm / canvasWidthMm, ph);
    return {0, (ph - height) / 2, pw, height};
}

DrillGrid buildDrillGrid(const DrillGridRequest &request, const DrillGridOptions &requested)
{
    if (request.colorSet.isEmpty())
        throw DrillGridArgumentError(u"The color set is empty"_s);
    const PicturePixels &pixels = request.pixels;
    const GridSize size = drillGridSize(request.shape, request.widthMm, request.heightMm);
    const CropRect crop =
        canvasCrop(pixels.width(), pixels.height(), request.widthMm, request.heightMm);
    // the free cores counted once, at the start
    const DrillGridOptions options{threadCountFor(requested,
                                                  crop.width * crop.height,
                                                  static_cast<double>(size.columns) * size.rows),
                                   requested.cancelled};
    const Spans columns = spansOf(size.columns, crop.left, crop.width, pixels.width());
    const Spans rows = spansOf(size.rows, crop.top, crop.height, pixels.height());
    const BorrowedWorkspace workspace;
    Buffer<std::uint32_t> &cells = workspace->cells;
    shrink(pixels, columns, rows, options, cells);
    Shades &shades = workspace->shades;
    shades.collect(cells, workspace->keys, workspace->spareKeys, options);
    ShadeBuckets &buckets = workspace->buckets;
    buckets.sortOut(shades.lab);
    const std::vector<Lab> palette = pickColors(
        shades, buckets, medianCut(shades, workspace->cut, workspace->spareCut, options), options);
    throwIfCancelled(options);

    const std::vector<Lab> setLab = colorSetLab(request.colorSet);
    const std::vector<std::size_t> candidates = moveToColorSet(palette, setLab);
    std::vector<Lab> candidateLab;
    candidateLab.reserve(candidates.size());
    for (const std::size_t index : candidates)
        candidateLab.push_back(setLab[index]);

    // nearest candidate per distinct colour; the full distance decides, first among equals
    const BucketSearch search(buckets, candidateLab, threadCountOf(options));
    Buffer<std::uint8_t> &shadeCandidate = workspace->shadeCandidate;
    shadeCandidate.resize(shades.size());
    parallelFor(
        threadCountOf(options), shades.size(), 1024, [&](std::size_t from, std::size_t to, auto) {
            for (std::size_t i = from; i < to; ++i) {
                shadeCandidate[i] = static_cast<std::uint8_t>(search.nearest(i, shades.lab[i]));
            }
        });
    std::vector<char> used(candidates.size());
    for (const std::uint8_t candidate : shadeCandidate)
        used[candidate] = 1;
    std::vector<std::uint8_t> renumbered(candidates.size());
    DrillGrid grid;
    grid.columns = size.columns;
    grid.rows = size.rows;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (!used[k])
            continue;
        renumbered[k] = static_cast<std::uint8_t>(grid.colors.size());
        grid.colors.append(request.colorSet.at(static_cast<qsizetype>(candidates[k])) & 0xFFFFFF);
    }
    grid.cells.resize(static_cast<qsizetype>(cells.size()));
    auto *out = reinterpret_cast<std::uint8_t *>(grid.cells.data());
    for (std::size_t i = 0; i < cells.size(); ++i)
        out[i] = renumbered[shadeCandidate[shades.shadeOfCell[i]]];
    return grid;
}

QCoro::Task<DrillGrid> buildDrillGridInBackground(DrillGridRequest request,
                                                  const DrillGridOptions &options)
{
    return runInBackground<DrillGrid>(
        [request = std::move(request), options] { return buildDrillGrid(request, options); });
}

QByteArray toRgba(const DrillGrid &grid)
{
    QByteArray bytes(grid.cells.size() * 4, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    const auto *cells = reinterpret_cast<const uchar *>(grid.cells.constData());
    for (qsizetype i = 0; i < grid.cells.size(); ++i) {
        const quint32 color = grid.colors.at(cells[i]);
        out[i * 4] = static_cast<uchar>((color >> 16) & 0xFF);
        out[i * 4 + 1] = static_cast<uchar>((color >> 8) & 0xFF);
        out[i * 4 + 2] = static_cast<uchar>(color & 0xFF);
        out[i * 4 + 3] = 255;
    }
    return bytes;
}

QImage drillGridImage(const DrillGrid &grid)
{
    QImage image(grid.columns, grid.rows, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    const QByteArray rgba = toRgba(grid);
    const auto rowBytes = static_cast<std::size_t>(grid.columns) * 4;
    for (int y = 0; y < grid.rows; ++y) {
        std::copy_n(
            rgba.constData() + static_cast<std::size_t>(y) * rowBytes, rowBytes, image.scanLine(y));
    }
    return image;
}

} // namespace dazz
