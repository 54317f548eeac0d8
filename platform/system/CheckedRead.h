// Bounds-checked reading of outside data (files, plug-in records, stored documents).
// Every parser reads through these instead of testing offsets by hand: a read that would
// pass the end fails and leaves the position where it was; sizes are computed in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace checked {

// a * b, or nullopt when it overflows the result type.
template <typename T>
constexpr std::optional<T> Mul(T a, T b)
{
    T r{};
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

// a + b, or nullopt when it overflows the result type.
template <typename T>
constexpr std::optional<T> Add(T a, T b)
{
    T r{};
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

// True when [offset, offset + length) lies inside a block of `size` bytes.
constexpr bool InRange(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

enum class Endian { Little, Big };

// A cursor over a byte block that never reads outside it.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size, Endian endian = Endian::Little)
        : m_data(data), m_size(data ? size : 0), m_endian(endian) {}
    explicit ByteReader(std::span<const uint8_t> bytes, Endian endian = Endian::Little)
        : ByteReader(bytes.data(), bytes.size(), endian) {}

    size_t Size() const { return m_size; }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    const uint8_t* Data() const { return m_data; }
    Endian GetEndian() const { return m_endian; }
    void SetEndian(Endian endian) { m_endian = endian; }

    bool Seek(uint64_t pos)
    {
        if (pos > m_size)
            return false;
        m_pos = static_cast<size_t>(pos);
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (n > Remaining())
            return false;
        m_pos += static_cast<size_t>(n);
        return true;
    }
    bool Has(uint64_t n) const { return n <= Remaining(); }

    // The next n bytes without copying; empty span and no move when fewer remain.
    std::optional<std::span<const uint8_t>> Bytes(uint64_t n)
    {
        if (!Has(n))
            return std::nullopt;
        std::span<const uint8_t> s(m_data + m_pos, static_cast<size_t>(n));
        m_pos += static_cast<size_t>(n);
        return s;
    }
    bool Copy(void* out, size_t n)
    {
        if (!Has(n))
            return false;
        if (n)
            std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }

    std::optional<uint8_t> U8()
    {
        if (!Has(1))
            return std::nullopt;
        return m_data[m_pos++];
    }
    std::optional<uint16_t> U16() { return Read<uint16_t>(); }
    std::optional<uint32_t> U32() { return Read<uint32_t>(); }
    std::optional<uint64_t> U64() { return Read<uint64_t>(); }
    std::optional<int8_t> I8()
    {
        auto v = U8();
        return v ? std::optional<int8_t>(static_cast<int8_t>(*v)) : std::nullopt;
    }
    std::optional<int16_t> I16()
    {
        auto v = U16();
        return v ? std::optional<int16_t>(static_cast<int16_t>(*v)) : std::nullopt;
    }
    std::optional<int32_t> I32()
    {
        auto v = U32();
        return v ? std::optional<int32_t>(static_cast<int32_t>(*v)) : std::nullopt;
    }

    // Reads at an absolute offset without moving the cursor.
    std::optional<uint16_t> U16At(uint64_t offset) const { return ReadAt<uint16_t>(offset); }
    std::optional<uint32_t> U32At(uint64_t offset) const { return ReadAt<uint32_t>(offset); }

private:
    template <typename T>
    std::optional<T> ReadAt(uint64_t offset) const
    {
        if (!InRange(offset, sizeof(T), m_size))
            return std::nullopt;
        T v = 0;
        const uint8_t* p = m_data + offset;
        for (size_t i = 0; i < sizeof(T); ++i) {
            size_t shift = (m_endian == Endian::Little) ? i : sizeof(T) - 1 - i;
            v |= static_cast<T>(static_cast<T>(p[i]) << (8 * shift));
        }
        return v;
    }
    template <typename T>
    std::optional<T> Read()
    {
        auto v = ReadAt<T>(m_pos);
        if (v)
            m_pos += sizeof(T);
        return v;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    Endian m_endian = Endian::Little;
};

// Little-endian stores into a byte buffer the caller sized.
inline void PutU16LE(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutU32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace checked
