// SPDX-License-Identifier: MIT
#pragma once
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "MemoryPrinter.h"
#include "console/Keys.h"
#include "printer/Printer.h"
#include "console/Screen.h"

namespace kw::test {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnd {};

// Keys typed by the user: each character of a text is one key; "\r" is Enter,
// "\b" Backspace, "\x1b" Esc.
class ScriptedKeys : public KeySource {
   public:
    void type(const std::string& text);
    void typeLine(const std::string& text) { type(text + "\r"); }
    void pressLeft();
    Key readKey(Screen& screen) override;
    bool empty() const { return pending_.empty(); }
    // Moves every pending key to the end of `target`.
    void moveTo(std::deque<Key>& target);

   private:
    std::deque<Key> pending_;
};

class FixedClock : public Clock {
   public:
    FixedClock(int year, int month, int day) : date_{year, month, day} {}
    CalendarDate today() override { return date_; }

   private:
    CalendarDate date_;
};

// The whole program without a terminal: scripted keys in, the screen model
// and the printed bytes out. The program runs on a thread of its own that
// stops whenever it waits for a key the script does not have yet, so a test
// can look at the screen and then type more.
class HeadlessProgram {
   public:
    Screen screen;
    ScriptedKeys keys;
    MemoryPrinter printer;
    FixedClock clock{1987, 12, 21};

    HeadlessProgram() = default;
    HeadlessProgram(const HeadlessProgram&) = delete;
    HeadlessProgram& operator=(const HeadlessProgram&) = delete;
    ~HeadlessProgram();

    // Sends hardcopies to `port` instead of the in-memory printer; call it
    // before the first run.
    void printTo(PrinterPort& port) { port_ = &port; }

    // Hands the keys typed so far to the program (starting it on the first
    // call) and waits until it has used them all and waits for another key
    // (nullopt), or until the run ends (its exit status).
    std::optional<int> run();

    // Rows with text, one "RR|text" line each, trailing blanks dropped.
    std::string snapshot() const;
    std::string row(int number) const { return screen.trimmedRowText(number); }
    // The text of a row from a column on, trailing blanks dropped.
    std::string at(int row, int column) const;

   private:
    class ThreadKeys : public KeySource {
       public:
        explicit ThreadKeys(HeadlessProgram& program) : program_(program) {}
        Key readKey(Screen& screen) override;

       private:
        HeadlessProgram& program_;
    };

    void runOnThread();

    ThreadKeys threadKeys_{*this};
    PrinterPort* port_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Key> delivered_;
    bool waiting_ = false;
    bool finished_ = false;
    bool stopping_ = false;
    std::optional<int> status_;
    std::exception_ptr escaped_;
};

// Keys for the two pauses of the title pages.
inline constexpr const char* skipTitlePages = "\r\r";

}  // namespace kw::test
