// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <exception>
#include <string>

namespace kw {

// Error numbers the user sees on the error screen.
namespace error {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int divisionByZero = 11;
inline constexpr int textTooLong = 15;
inline constexpr int printerTimeout = 24;
inline constexpr int outOfPaper = 27;
inline constexpr int printerIoError = 57;

// Each number with the words that name it in a message.
struct Name {
    int number;
    const char* words;
};
inline constexpr std::array<Name, 7> names{{
    {illegalFunctionCall, "illegal function call"},
    {overflow, "overflow"},
    {divisionByZero, "division by zero"},
    {textTooLong, "text too long"},
    {printerTimeout, "printer time-out"},
    {outOfPaper, "printer out of paper"},
    {printerIoError, "printer input/output error"},
}};
}  // namespace error

// The words for an error number; "unknown error" for a number not above.
const char* errorName(int errorNumber);

// A fault as the program's messages name it: "error 11 at location 1010
// (division by zero)".
std::string faultText(int errorNumber, int location);

// The one failure type: it unwinds from the failing step to the error trap.
class Failure : public std::exception {
   public:
    Failure(int errorNumber, int location) noexcept : errorNumber_(errorNumber), location_(location) {}
    int errorNumber() const noexcept { return errorNumber_; }
    int location() const noexcept { return location_; }
    const char* what() const noexcept override { return "kestrelwave failure"; }

   private:
    int errorNumber_;
    int location_;
};

// The location number of the step that started last in the run of the
// calling thread: a run is one thread, and runs in other threads keep their
// own. Every numbered step records itself here as it begins (see
// base/Steps.h); a failure takes the number from here. Inline, as every
// step of every table row records itself.
namespace detail {
extern constinit thread_local int runLocation;
}  // namespace detail
inline int currentLocation() noexcept { return detail::runLocation; }
inline void setCurrentLocation(int location) noexcept { detail::runLocation = location; }

// Abandons the current step: throws a Failure with the current location.
[[noreturn]] void raiseError(int errorNumber);

}  // namespace kw
