// SPDX-License-Identifier: MIT
#pragma once
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kw {

// Threads that run jobs for the thread that made them. Every signal is
// blocked in them, so a signal always reaches the thread that writes the
// output and ends it between two of its writes.
class BlockWorkers {
   public:
    explicit BlockWorkers(unsigned count);
    ~BlockWorkers();
    BlockWorkers(const BlockWorkers&) = delete;
    BlockWorkers& operator=(const BlockWorkers&) = delete;

    unsigned count() const { return static_cast<unsigned>(threads_.size()); }
    // Runs job(n) on one of the threads, n being that thread's number, 0 to
    // count() - 1. The job must not throw.
    void post(std::function<void(unsigned)> job);

   private:
    void serve(unsigned number);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::function<void(unsigned)>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// How many threads the tables of this run are made on; 1 makes them on the
// calling thread alone. Set once at start.
void setTableThreads(unsigned count);
unsigned tableThreads();
// The threads for the tables: made at the first table that needs them and
// kept for the rest of the run; null when tables take one thread.
BlockWorkers* tableWorkers();

// KESTRELWAVE_THREADS: a plain decimal count from 1 to maxTableThreads.
// Unset (null) or empty gives `defaultCount`; nothing for a value of any
// other form. The default is the processors the program may run on, at
// most defaultTableThreadsLimit.
inline constexpr const char* tableThreadsVariable = "KESTRELWAVE_THREADS";
inline constexpr unsigned maxTableThreads = 256;
inline constexpr unsigned defaultTableThreadsLimit = 8;
std::optional<unsigned> tableThreadsFrom(const char* value, unsigned defaultCount);

// Blocks filled one after the other on the calling thread, worked on by
// the workers in any order, and taken back on the calling thread in the
// order they were filled. At most `inFlight` blocks exist at a time, each
// kept and filled again, so memory stays flat whatever the number of
// blocks. fill() gives false when nothing more is to be done, or throws; a
// throw from fill() or take(), or one that work() left in its block, ends
// the run after the blocks being worked on are done, and goes on from here.
// The workers are asked for only once a second block is filled: work of a
// single block is done on the calling thread, as it is when there are no
// workers (null).
template <class Block>
void runOrderedBlocks(const std::function<BlockWorkers*()>& workersWanted, std::size_t inFlight,
                      const std::function<bool(Block&)>& fill,
                      const std::function<void(Block&, unsigned)>& work,
                      const std::function<void(Block&)>& take) {
    struct Slot {
        Block block;
        bool done = false;
        std::exception_ptr problem;
    };
    std::vector<Slot> slots(inFlight < 2 ? 2 : inFlight);
    inFlight = slots.size();
    if (!fill(slots[0].block)) return;
    if (!fill(slots[1].block)) {
        work(slots[0].block, 0);
        take(slots[0].block);
        return;
    }
    BlockWorkers* const workers = workersWanted();
    if (workers == nullptr) {
        for (std::size_t i = 0; i < 2; ++i) {
            work(slots[i].block, 0);
            take(slots[i].block);
        }
        while (fill(slots[0].block)) {
            work(slots[0].block, 0);
            take(slots[0].block);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t working = 0;  // posted and not yet done
    std::size_t first = 0;    // the oldest block not yet taken
    std::size_t filled = 2;   // blocks filled so far
    bool more = true;

    // Whatever ends the run, no job is left with the slots it works on.
    struct Drain {
        std::mutex& mutex;
        std::condition_variable& finished;
        std::size_t& working;
        ~Drain() {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return working == 0; });
        }
    } drain{mutex, finished, working};

    const auto post = [&](Slot& slot) {
        slot.done = false;
        slot.problem = nullptr;
        {
            std::lock_guard lock(mutex);
            ++working;
        }
        workers->post([&slot, &work, &mutex, &finished, &working](unsigned worker) {
            std::exception_ptr problem;
            try {
                work(slot.block, worker);
            } catch (...) {
                problem = std::current_exception();
            }
            std::lock_guard lock(mutex);
            slot.problem = problem;
            slot.done = true;
            --working;
            finished.notify_all();
        });
    };
    post(slots[0]);
    post(slots[1]);
    while (first < filled) {
        while (more && filled - first < inFlight) {
            Slot& slot = slots[filled % inFlight];
            if (!fill(slot.block)) {
                more = false;
                break;
            }
            ++filled;
            post(slot);
        }
        Slot& oldest = slots[first % inFlight];
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return oldest.done; });
        }
        if (oldest.problem) std::rethrow_exception(oldest.problem);
        take(oldest.block);
        ++first;
    }
}

}  // namespace kw
