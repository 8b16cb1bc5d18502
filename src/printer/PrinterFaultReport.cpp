// SPDX-License-Identifier: MIT
#include "printer/PrinterFaultReport.h"

#include <atomic>
#include <memory>
#include <utility>

#include "base/Failure.h"
#include "base/ProgramText.h"

namespace kw {

namespace {

std::string reportedDestination = "the default queue";

// The report a handler may be writing stays alive: a new one is published
// before the one before it is dropped, and the one before that only goes
// when a third is made (faults come seconds apart, from the keyboard).
std::unique_ptr<const std::string> current;
std::unique_ptr<const std::string> previous;
// A handler reads the pointer. It runs on the thread that publishes (the
// table workers block every signal), so where the target has no pointer
// atomic that is always lock-free (ARMv5, Debian's armel, goes through the
// kernel's helpers) a volatile pointer between signal fences serves: an
// aligned pointer is stored in one instruction there.
#if ATOMIC_POINTER_LOCK_FREE == 2
std::atomic<const std::string*> published{nullptr};
static_assert(std::atomic<const std::string*>::is_always_lock_free, "a handler reads it");
void publish(const std::string* text) { published.store(text); }
const std::string* publishedText() { return published.load(); }
#else
const std::string* volatile published = nullptr;
void publish(const std::string* text) {
    std::atomic_signal_fence(std::memory_order_release);
    published = text;
}
const std::string* publishedText() {
    const std::string* text = published;
    std::atomic_signal_fence(std::memory_order_acquire);
    return text;
}
#endif

}  // namespace

void setReportedDestination(std::string shown) {
    reportedDestination = std::move(shown);
    refreshFaultReport();
}

std::string printerFaultLine(const PrinterFault& fault, const std::string& destination) {
    return std::string(programName) + ": " + faultText(fault.errorNumber, fault.location) + ": " +
           destination + ": " +
           (fault.cause.empty() ? std::string("no cause known") : shownArgument(fault.cause)) + "\n";
}

void refreshFaultReport() {
    auto made = std::make_unique<std::string>();
    for (const PrinterFault& fault : printerFaults()) *made += printerFaultLine(fault, reportedDestination);
    publish(made.get());
    previous = std::move(current);
    current = std::move(made);
}

ReportText publishedFaultReport() noexcept {
    const std::string* text = publishedText();
    if (text == nullptr) return {};
    return {text->data(), text->size()};
}

}  // namespace kw
