#pragma once

// Private to platform/vision: dlib's serialization format, read straight from
// a model file's bytes in memory.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

// Reads dlib's serialization format straight from memory: integers as a
// control byte (length in the low bits, sign in the high bit) and that many
// little-endian bytes; floats as an integer mantissa and exponent (a
// network's tensors as plain 32-bit floats). A model file is up to ~100 MB of
// such numbers: going through an istream number by number took most of a
// second, while every analysis lane waited for it. Every read checks what is
// left, and throws std::runtime_error past the end or on a malformed number.
class DlibReader {
  public:
    explicit DlibReader(std::string_view bytes)
        : m_next(reinterpret_cast<const unsigned char*>(bytes.data())), m_end(m_next + bytes.size()) {}

    template <class T>
    T integer() {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
        const unsigned char control = byte();
        const bool negative = std::is_signed_v<T> && (control & 0x80) != 0;
        const unsigned size = std::is_signed_v<T> ? (control & 0x0F) : (control & 0x8F);
        if (size == 0 || size > sizeof(T)) throw std::runtime_error("bad integer");
        if (std::size_t(m_end - m_next) < size) throw std::runtime_error("truncated");
        std::uint64_t value = 0;
        for (unsigned i = size; i-- > 0;) value = (value << 8) | m_next[i];
        m_next += size;
        if constexpr (std::is_signed_v<T>) {
            const T v = static_cast<T>(value);
            return negative ? T(-v) : v;
        } else {
            return static_cast<T>(value);
        }
    }

    float real() {
        // The old text format has bits of 0x70 set in its first byte.
        if (m_next == m_end) throw std::runtime_error("truncated");
        if ((*m_next & 0x70) != 0) throw std::runtime_error("unsupported number format");
        const auto mantissa = integer<std::int64_t>();
        const auto exponent = integer<std::int16_t>();
        constexpr std::int16_t kInfinity = 32000, kNegativeInfinity = 32001;
        if (exponent < kInfinity) return std::ldexp(static_cast<float>(mantissa), exponent);
        if (exponent == kInfinity) return std::numeric_limits<float>::infinity();
        if (exponent == kNegativeInfinity) return -std::numeric_limits<float>::infinity();
        return std::numeric_limits<float>::quiet_NaN();
    }

    // The length of a sequence: every element takes at least one byte, so a
    // damaged length cannot ask for more memory than the file could fill.
    std::size_t count() {
        const auto n = integer<unsigned long>();
        if (n > std::size_t(m_end - m_next)) throw std::runtime_error("bad length");
        return std::size_t(n);
    }

    // A column vector of floats appended to `out`; returns its length.
    std::size_t column(std::vector<float>& out) {
        long rows = integer<long>(), cols = integer<long>();
        if (rows < 0 || cols < 0) {  // the newer format writes negated sizes
            rows = -rows;
            cols = -cols;
        }
        if (cols != 1 || std::size_t(rows) > std::size_t(m_end - m_next))
            throw std::runtime_error("bad vector");
        for (long r = 0; r < rows; ++r) out.push_back(real());
        return std::size_t(rows);
    }

    // A string: its length, then its bytes.
    std::string_view text() {
        const std::size_t n = count();
        const std::string_view out(reinterpret_cast<const char*>(m_next), n);
        m_next += n;
        return out;
    }

    // A bool: the character '1' or '0'.
    bool boolean() {
        const unsigned char c = byte();
        if (c != '0' && c != '1') throw std::runtime_error("bad bool");
        return c == '1';
    }

    // `n` little-endian 32-bit floats, copied into `out`.
    void floats(std::size_t n, float* out) {
        static_assert(sizeof(float) == 4);
        if (n > std::size_t(m_end - m_next) / 4) throw std::runtime_error("truncated");
        std::memcpy(out, m_next, n * 4);
        m_next += n * 4;
    }
    void skip(std::size_t bytes) {
        if (bytes > std::size_t(m_end - m_next)) throw std::runtime_error("truncated");
        m_next += bytes;
    }
    std::size_t left() const { return std::size_t(m_end - m_next); }

  private:
    unsigned char byte() {
        if (m_next == m_end) throw std::runtime_error("truncated");
        return *m_next++;
    }

    const unsigned char* m_next;
    const unsigned char* m_end;
};
