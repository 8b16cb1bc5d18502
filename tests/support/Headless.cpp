// SPDX-License-Identifier: MIT
#include "Headless.h"

#include <cstdio>
#include <utility>

#include "shell/Program.h"

namespace kw::test {

void ScriptedKeys::type(const std::string& text) {
    // The cast keeps each character's byte value, also above 127 where char is signed.
    for (char code : text) pending_.push_back(Key{static_cast<std::uint8_t>(code), false});
}

// Code 0 with the flag set cannot come from type(), which leaves the flag false.
void ScriptedKeys::pressLeft() { pending_.push_back(Key{0, true}); }

Key ScriptedKeys::readKey(Screen&) {
    if (pending_.empty()) throw ScriptEnd{};
    const Key key = pending_.front();
    pending_.pop_front();
    return key;
}

// Keys join behind those still in the target, and clearing the source keeps the next run from
// delivering them twice.
void ScriptedKeys::moveTo(std::deque<Key>& target) {
    target.insert(target.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

Key HeadlessProgram::ThreadKeys::readKey(Screen&) {
    HeadlessProgram& p = program_;
    std::unique_lock lock(p.mutex_);
    if (p.delivered_.empty()) {
        // Set under the mutex, this tells run() that the script is used up; the wait then releases
        // the mutex so that run() can go on.
        p.waiting_ = true;
        p.changed_.notify_all();
        p.changed_.wait(lock, [&] { return !p.delivered_.empty() || p.stopping_; });
        p.waiting_ = false;
    }
    // Stopping wins over keys still queued; the exception unwinds runProgram so that the thread
    // can end.
    if (p.stopping_) throw ScriptEnd{};
    const Key key = p.delivered_.front();
    p.delivered_.pop_front();
    return key;
}

void HeadlessProgram::runOnThread() {
    // Both results stay local while the program runs and are published together with finished_
    // under the mutex. After a ScriptEnd both are empty.
    std::optional<int> status;
    std::exception_ptr escaped;
    try {
        status = runProgram(Devices{screen, threadKeys_, port_ != nullptr ? *port_ : printer, clock});
    } catch (const ScriptEnd&) {
    } catch (...) {
        escaped = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    status_ = status;
    escaped_ = escaped;
    finished_ = true;
    changed_.notify_all();
}

std::optional<int> HeadlessProgram::run() {
    std::unique_lock lock(mutex_);
    keys.moveTo(delivered_);
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { runOnThread(); });
    } else {
        changed_.notify_all();
    }
    // waiting_ alone is not enough: on a second call it can still be true from the last pause,
    // before the thread has woken to take the new keys.
    changed_.wait(lock, [&] { return finished_ || (waiting_ && delivered_.empty()); });
    // The exchange makes an escaped exception surface once; later calls return the empty status.
    if (escaped_) std::rethrow_exception(std::exchange(escaped_, nullptr));
    return finished_ ? status_ : std::nullopt;
}

HeadlessProgram::~HeadlessProgram() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // The lock is released first, since the thread needs the mutex to wake and finish.
    thread_.join();
}

std::string HeadlessProgram::snapshot() const {
    std::string text;
    for (int r = 1; r <= Screen::rows; ++r) {
        const std::string line = screen.trimmedRowText(r);
        if (line.empty()) continue;
        char label[8];
        std::snprintf(label, sizeof label, "%02d|", r);
        text += label + line + "\n";
    }
    return text;
}

std::string HeadlessProgram::at(int row, int column) const {
    std::string line = screen.trimmedRowText(row);
    // Columns count from 1: in "ABC" column 3 gives "C" and column 4 an empty string.
    return line.size() < static_cast<std::size_t>(column) ? std::string() : line.substr(column - 1);
}

}  // namespace kw::test
