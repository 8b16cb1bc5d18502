#pragma once
#include <cstddef>

#include "console/Extended.h"
#include "console/Text.h"

namespace kw {

// Fixed-mask numeric fields for the table rows: "#" digits with at most one
// ".", literal characters between the fields.
class FieldMask {
public:
    void useMask(const Text& mask);
    // The piece for one value: literal text before the field, the formatted
    // field, and the literal text after it up to the next field. Advances the
    // scan position; after the last field it returns to the start.
    Text formatField(Extended value);
    // The same piece written to `out`: gives its length, and writes it only
    // when that is at most `capacity` (a row's pieces always fit in
    // rowPieceCapacity). The scan position advances either way.
    std::size_t formatField(Extended value, char* out, std::size_t capacity);
    static constexpr std::size_t rowPieceCapacity = 160;

private:
    Text mask_;
    std::size_t position_ = 0;
};

} // namespace kw
