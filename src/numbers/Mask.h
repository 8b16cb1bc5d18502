// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <vector>

#include "numbers/Extended.h"
#include "base/Text.h"

namespace kw {

// Fixed-mask numeric fields for the table rows: "#" digits with at most one
// ".", literal characters between the fields.
class FieldMask {
   public:
    // A mask is read into its fields once: setting the mask in use again
    // only goes back to its first field.
    void useMask(const Text& mask);
    // The piece for one value: literal text before the field, the formatted
    // field, and the literal text after it up to the next field. Advances the
    // scan position; after the last field it returns to the start.
    Text formatField(Extended value);
    // The same piece written to `out`: gives its length, and writes it only
    // when that is at most `capacity` (a row's pieces always fit in
    // rowPieceCapacity), using the rest of `capacity` as room to work in.
    // The scan position advances either way.
    std::size_t formatField(Extended value, char* out, std::size_t capacity);
    static constexpr std::size_t rowPieceCapacity = 160;

   private:
    // One field and the literal text its piece carries, as indexes into the
    // mask: the piece is mask_[pieceStart, fieldStart), the field, then
    // mask_[fieldEnd, pieceEnd).
    struct Slot {
        std::size_t pieceStart;
        std::size_t fieldStart;
        std::size_t fieldEnd;
        std::size_t pieceEnd;
        int integerPlaces;   // I: "#" before the point
        int fractionPlaces;  // F: "#" after the point
        bool hasPoint;
    };
    void readFields();

    Text mask_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;  // the slot of the next value
};

}  // namespace kw
