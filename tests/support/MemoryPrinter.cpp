// SPDX-License-Identifier: MIT
#include "MemoryPrinter.h"

#include <algorithm>

namespace kw::test {

// After failAfter(5), a send of 8 bytes accepts 5 and reports the fault, while a send of exactly 5
// reports none. sends records the whole offer, refused bytes included.
PortResult MemoryPrinter::send(const char* data, std::size_t length) {
    sends.emplace_back(data, length);
    PortResult result;
    result.accepted = failing_ ? std::min(length, budget_) : length;
    bytes.append(data, result.accepted);
    if (failing_) {
        budget_ -= result.accepted;
        if (result.accepted < length) result.status = fault_;
    }
    return result;
}

PrinterStatus MemoryPrinter::endJob() {
    ++endJobCalls;
    const PrinterStatus status = endFault_;
    endFault_ = PrinterStatus{};
    return status;
}

void MemoryPrinter::failAfter(std::size_t byteCount, PrinterStatus status) {
    failing_ = true;
    budget_ = byteCount;
    fault_ = status;
}

// Leaves the bytes kept so far and any status set by failAtEnd in place.
void MemoryPrinter::clearFault() {
    failing_ = false;
    budget_ = 0;
    fault_ = PrinterStatus{};
}

}  // namespace kw::test
