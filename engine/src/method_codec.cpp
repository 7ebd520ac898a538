/*
 * Turns values, method calls and replies into bytes with Writer and back with Reader, both
 * recursing through lists and maps. Writer appends to one buffer that take() hands over at the
 * end; Reader advances a position through bytes it only refers to and checks what is left before
 * reading. Both count depth from 0 at the outermost value and throw beyond kMaxNesting. The decode
 * functions finish with expectEnd(), so leftover bytes are an error.
 */
#include "engine/method_codec.h"

#include <bit>
#include <cstring>
#include <string_view>

// Layout: every value is one kind byte followed by its content. Integers and doubles are 8 bytes
// little-endian; sizes and counts are unsigned LEB128. A call is its method name (a string value)
// then its arguments; a reply is one envelope byte, then the value (success) or the code and the
// message as string values (error). A reply of no bytes is "not implemented".

namespace dazz::engine::codec {
namespace {

// These numbers are the wire format: changing one breaks the exchange with a peer built with the
// old value. A bool needs no content byte, because its kind already says which it is.
enum Kind : std::uint8_t
{
    KindNull = 0,
    KindTrue = 1,
    KindFalse = 2,
    KindInt64 = 3,
    KindDouble = 4,
    KindString = 5,
    KindBytes = 6,
    KindList = 7,
    KindMap = 8,
};

enum Envelope : std::uint8_t
{
    EnvelopeSuccess = 0,
    EnvelopeError = 1,
};

class Writer
{
public:
    void byte(std::uint8_t b) { m_out.push_back(b); }

    // Writes seven bits per byte, lowest first, with the top bit set while more bytes follow. 300
    // gives 0xAC, then 300 >> 7 = 2 gives 0x02; a number below 128 takes one byte.
    void size(std::uint64_t n)
    {
        while (n >= 0x80) {
            byte(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        byte(static_cast<std::uint8_t>(n));
    }

    // Shifting puts the lowest byte first whatever the machine's own byte order: 258 becomes 2, 1
    // and six zero bytes.
    void fixed64(std::uint64_t n)
    {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(n >> (8 * i)));
    }

    // Writes no length of its own, so callers write size() first to let the reader find the end.
    void raw(const void *data, std::size_t length)
    {
        const auto *p = static_cast<const std::uint8_t *>(data);
        m_out.insert(m_out.end(), p, p + length);
    }

    void string(std::string_view text)
    {
        byte(KindString);
        size(text.size());
        raw(text.data(), text.size());
    }

    // `depth` is the number of containers around this value. 100 is still accepted and 101 throws,
    // which also bounds the recursion.
    void value(const Value &value, int depth)
    {
        if (depth > kMaxNesting)
            throw CodecError("value nested deeper than " + std::to_string(kMaxNesting));
        // Picks the write() overload for the kind held; lists and maps come back to value() with
        // depth + 1.
        std::visit([this, depth](const auto &content) { write(content, depth); }, value.variant());
    }

    Bytes take() { return std::move(m_out); }

private:
    void write(std::monostate, int) { byte(KindNull); }

    void write(bool b, int) { byte(b ? KindTrue : KindFalse); }

    void write(std::int64_t n, int)
    {
        byte(KindInt64);
        fixed64(static_cast<std::uint64_t>(n));
    }

    void write(double d, int)
    {
        byte(KindDouble);
        // The bit pattern is kept as it is, so negative zero and NaN survive the trip.
        fixed64(std::bit_cast<std::uint64_t>(d));
    }

    void write(const std::string &text, int) { string(text); }

    void write(const Bytes &bytes, int)
    {
        byte(KindBytes);
        size(bytes.size());
        raw(bytes.data(), bytes.size());
    }

    void write(const ValueList &list, int depth)
    {
        byte(KindList);
        size(list.size());
        for (const auto &item : list)
            value(item, depth + 1);
    }

    void write(const ValueMap &map, int depth)
    {
        byte(KindMap);
        size(map.size());
        // Entries go out in the map's key order, not the order of insertion. Keys are full values
        // and count towards the nesting limit too.
        for (const auto &[key, item] : map) {
            value(key, depth + 1);
            value(item, depth + 1);
        }
    }

    Bytes m_out;
};

class Reader
{
public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit Reader(const Bytes &in)
        : m_in(in)
    {}

    bool atEnd() const { return m_pos == m_in.size(); }

    void expectEnd() const
    {
        if (!atEnd())
            throw CodecError("trailing bytes after the message");
    }

    std::uint8_t byte()
    {
        if (atEnd())
            throw CodecError("message ends too early");
        return m_in[m_pos++];
    }

    // Reverses Writer::size(): 0xAC 0x02 gives 44 + (2 << 7) = 300. The shifts run from 0 to 63,
    // so at most ten bytes are read, and a tenth that still announces another one throws.
    std::uint64_t size()
    {
        std::uint64_t n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            n |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0)
                return n;
        }
        throw CodecError("size too large");
    }

    // A size that is checked against what is left, each item taking at least `itemBytes`.
    std::size_t boundedSize(std::size_t itemBytes)
    {
        const std::uint64_t n = size();
        // Dividing what is left avoids the overflow that multiplying a huge n could cause. With 5
        // bytes left and 2 per item, a count of 2 passes and 3 throws.
        if (n > (m_in.size() - m_pos) / itemBytes)
            throw CodecError("size exceeds the message");
        return static_cast<std::size_t>(n);
    }

    std::uint64_t fixed64()
    {
        // The subtraction cannot wrap, because m_pos never moves past the end of the input.
        if (m_in.size() - m_pos < 8)
            throw CodecError("message ends too early");
        std::uint64_t n = 0;
        for (int i = 0; i < 8; ++i)
            n |= static_cast<std::uint64_t>(m_in[m_pos + i]) << (8 * i);
        m_pos += 8;
        return n;
    }

    std::string stringContent()
    {
        const std::size_t length = boundedSize(1);
        std::string text(reinterpret_cast<const char *>(m_in.data() + m_pos), length);
        m_pos += length;
        return text;
    }

    std::string string()
    {
        if (byte() != KindString)
            throw CodecError("expected a string");
        return stringContent();
    }

    Value value(int depth)
    {
        if (depth > kMaxNesting)
            throw CodecError("value nested deeper than " + std::to_string(kMaxNesting));
        const std::uint8_t kind = byte();
        switch (kind) {
        case KindNull:
            return {};
        case KindTrue:
            return true;
        case KindFalse:
            return false;
        case KindInt64:
            return static_cast<std::int64_t>(fixed64());
        case KindDouble:
            return std::bit_cast<double>(fixed64());
        case KindString:
            return stringContent();
        case KindBytes: {
            const std::size_t length = boundedSize(1);
            const auto begin = m_in.begin() + static_cast<std::ptrdiff_t>(m_pos);
            Bytes bytes(begin, begin + static_cast<std::ptrdiff_t>(length));
            m_pos += length;
            return bytes;
        }
        case KindList: {
            const std::size_t count = boundedSize(1);
            ValueList list;
            // The count has been checked against the bytes left, so a corrupt one throws before it
            // can ask for a huge reservation.
            list.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                list.push_back(value(depth + 1));
            return list;
        }
        case KindMap: {
            // An entry takes at least two bytes, one kind byte for the key and one for the item.
            const std::size_t count = boundedSize(2);
            ValueMap map;
            for (std::size_t i = 0; i < count; ++i) {
                // Two statements fix the reading order; as arguments of a single call, key and
                // item could be read in either order.
                Value key = value(depth + 1);
                Value item = value(depth + 1);
                // emplace() reports false when the key is already there, so a repeated key is an
                // error and does not silently drop an entry.
                if (!map.emplace(std::move(key), std::move(item)).second)
                    throw CodecError("duplicate map key");
            }
            return map;
        }
        default:
            throw CodecError("unknown value kind " + std::to_string(kind));
        }
    }

private:
    const Bytes &m_in;
    std::size_t m_pos = 0;
};

} // namespace

Bytes encodeValue(const Value &value)
{
    Writer writer;
    writer.value(value, 0);
    return writer.take();
}

Value decodeValue(const Bytes &bytes)
{
    Reader reader(bytes);
    Value value = reader.value(0);
    reader.expectEnd();
    return value;
}

Bytes encodeMethodCall(const MethodCall &call)
{
    Writer writer;
    // The name is written as a string value, kind byte included, which is what Reader::string()
    // insists on when decoding.
    writer.string(call.method);
    writer.value(call.arguments, 0);
    return writer.take();
}

MethodCall decodeMethodCall(const Bytes &bytes)
{
    Reader reader(bytes);
    MethodCall call;
    call.method = reader.string();
    call.arguments = reader.value(0);
    reader.expectEnd();
    return call;
}

// A success holding true becomes the bytes 0, 1: envelope, then kind. MethodNotImplemented matches
// neither branch and leaves the result empty, which no other reply can be, since they start with
// an envelope byte.
Bytes encodeReply(const MethodReply &reply)
{
    Writer writer;
    if (const auto *success = std::get_if<MethodSuccess>(&reply)) {
        writer.byte(EnvelopeSuccess);
        writer.value(success->value, 0);
    } else if (const auto *error = std::get_if<MethodError>(&reply)) {
        writer.byte(EnvelopeError);
        writer.string(error->code);
        writer.string(error->message);
    }
    return writer.take();
}

MethodReply decodeReply(const Bytes &bytes)
{
    // This has to come before the envelope is read, because Reader::byte() throws on empty input.
    if (bytes.empty())
        return MethodNotImplemented{};
    Reader reader(bytes);
    MethodReply reply;
    switch (reader.byte()) {
    case EnvelopeSuccess:
        reply = MethodSuccess{reader.value(0)};
        break;
    case EnvelopeError: {
        MethodError error;
        error.code = reader.string();
        error.message = reader.string();
        reply = std::move(error);
        break;
    }
    default:
        throw CodecError("unknown reply envelope");
    }
    reader.expectEnd();
    return reply;
}

} // namespace dazz::engine::codec
