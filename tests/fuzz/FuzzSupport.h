// SPDX-License-Identifier: MIT
#pragma once
// Small helpers shared by the fuzz targets: taking values out of the input
// bytes, and stopping loudly when a property does not hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kwfuzz {

// Reads the input bytes front to back; missing bytes read as zero.
class ByteReader {
   public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ >= size_; }
    std::size_t remaining() const { return empty() ? 0 : size_ - position_; }
    std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }
    template <typename T>
    T bitsOf() {
        unsigned char raw[sizeof(T)] = {};
        for (auto& b : raw) b = byte();
        T value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

   private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// The values the number texts are given: stored singles, or the unrounded
// difference of two of them (the derived columns); doubles as a wider test.
inline long double valueFrom(ByteReader& reader) {
    switch (reader.byte() % 3) {
        case 0: return reader.bitsOf<float>();
        case 1: return reader.bitsOf<double>();
        default: {
            const float a = reader.bitsOf<float>();
            const float b = reader.bitsOf<float>();
            return static_cast<long double>(a) - static_cast<long double>(b);
        }
    }
}

[[noreturn]] inline void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n%s\n", what, detail);
    std::abort();
}

}  // namespace kwfuzz
