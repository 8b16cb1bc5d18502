// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "printer/Printer.h"

namespace kw::test {

// A printer that keeps everything it accepts in memory and can be told to
// fail: it takes a given number of further bytes and reports a fault for
// the first byte beyond them; from then on it accepts nothing and reports
// the fault for every send until the fault is cleared, as a printer out of
// paper stays out of paper.
class MemoryPrinter : public PrinterPort {
   public:
    PortResult send(const char* data, std::size_t length) override;
    PrinterStatus endJob() override;

    // Accepts byteCount more bytes; the next byte offered gets status.
    void failAfter(std::size_t byteCount, PrinterStatus status);
    void clearFault();
    // The status the next endJob() reports, once.
    void failAtEnd(PrinterStatus status) { endFault_ = status; }

    std::string bytes;               // every byte accepted, in order
    std::vector<std::string> sends;  // what each send() offered
    int endJobCalls = 0;

   private:
    bool failing_ = false;
    std::size_t budget_ = 0;
    PrinterStatus fault_;
    PrinterStatus endFault_;
};

}  // namespace kw::test
