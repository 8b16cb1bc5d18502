// SPDX-License-Identifier: MIT
// Blocks worked on by other threads come back in the order they were
// filled, whatever the threads' pace; a throw ends the run after the blocks
// in flight; the workers run with every signal blocked.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/OrderedBlocks.h"

namespace kw {
namespace {

// Numbers are cut into blocks, squared on worker threads and gathered again, and the result is
// compared with a list built in a plain loop. A block carries first from the fill step to the work
// step, and squares from the work step to the take step. The later tests put a throw in one of
// these steps, or post tasks straight to the workers to read their signal masks.
struct NumberBlock {
    int first = 0;
    std::vector<int> squares;
};

// Fills blocks of `perBlock` numbers up to `count`, squares them on the
// workers (the later ones in a block after a pause that varies with the
// block, so blocks finish out of order), and collects what is taken.
std::vector<int> squaresInOrder(BlockWorkers* workers, std::size_t inFlight, int count, int perBlock) {
    // Only fill touches next and only take touches taken, both without a lock, so this counts on
    // no two fills and no two takes running at once.
    int next = 0;
    std::vector<int> taken;
    const std::function<bool(NumberBlock&)> fill = [&](NumberBlock& block) {
        if (next >= count) return false;
        block.first = next;
        next += perBlock;
        return true;
    };
    const std::function<void(NumberBlock&, unsigned)> work = [&](NumberBlock& block, unsigned) {
        // A block object used again would otherwise hand on the squares of its earlier numbers.
        block.squares.clear();
        volatile unsigned spin = 0;
        // With 7 per block, blocks starting at 0, 7, 14, 21 and 28 spin 0, 20000, 40000, 60000 and
        // 80000 times, then 35 starts at 0 again. The volatile counter keeps the loop from being
        // optimized away.
        for (unsigned i = 0; i < static_cast<unsigned>((block.first / perBlock) % 5) * 20000u; ++i)
            spin = spin + 1;
        // The last block may be short: for 1000 numbers by 7 it starts at 994 and holds six.
        for (int n = block.first; n < block.first + perBlock && n < count; ++n)
            block.squares.push_back(n * n);
    };
    const std::function<void(NumberBlock&)> take = [&](NumberBlock& block) {
        taken.insert(taken.end(), block.squares.begin(), block.squares.end());
    };
    runOrderedBlocks<NumberBlock>([&] { return workers; }, inFlight, fill, work, take);
    return taken;
}

TEST(OrderedBlocks, TakenInTheOrderFilledOnAnyNumberOfThreads) {
    std::vector<int> expected;
    for (int n = 0; n < 1000; ++n) expected.push_back(n * n);
    // Both pools serve several runs in a row, so a finished run must leave its workers usable.
    BlockWorkers two(2);
    BlockWorkers eight(8);
    struct Case {
        const char* name;
        BlockWorkers* workers;
        std::size_t inFlight;
    };
    const Case cases[] = {
        {"no workers", nullptr, 4},
        {"two workers", &two, 4},
        {"eight workers", &eight, 16},
        {"eight workers, two blocks in flight", &eight, 2},
        {"two workers, many in flight", &two, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(squaresInOrder(c.workers, c.inFlight, 1000, 7), expected) << c.name;
        EXPECT_EQ(squaresInOrder(c.workers, c.inFlight, 5, 7),
                  std::vector<int>(expected.begin(), expected.begin() + 5))
            << c.name << ": one block";
        EXPECT_TRUE(squaresInOrder(c.workers, c.inFlight, 0, 7).empty()) << c.name << ": none";
    }
}

TEST(OrderedBlocks, AThrowEndsTheRunWithTheBlocksBeforeItTaken) {
    BlockWorkers workers(4);
    // The second pass uses the same pool, which must therefore survive a throw from the first.
    for (const bool inWork : {true, false}) {
        int next = 0;
        std::vector<int> taken;
        const std::function<bool(NumberBlock&)> fill = [&](NumberBlock& block) {
            block.first = next++;
            return true;  // never ends by itself
        };
        const std::function<void(NumberBlock&, unsigned)> work = [&](NumberBlock& block, unsigned) {
            if (inWork && block.first == 37) throw std::runtime_error("block 37");
        };
        const std::function<void(NumberBlock&)> take = [&](NumberBlock& block) {
            // Thrown before the push, so 37 itself is missing and both passes end with 0 to 36.
            if (!inWork && block.first == 37) throw std::runtime_error("block 37");
            taken.push_back(block.first);
        };
        EXPECT_THROW(runOrderedBlocks<NumberBlock>([&] { return &workers; }, 8, fill, work, take),
                     std::runtime_error);
        // Stops here on a wrong size, since the loop below indexes 37 elements.
        ASSERT_EQ(taken.size(), 37u) << (inWork ? "in work" : "in take");
        for (int i = 0; i < 37; ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], i);
    }
}

TEST(BlockWorkers, SignalsAreBlockedInTheWorkersAndNotInTheCaller) {
    sigset_t before;
    // With a null new set the call changes nothing and only reads the mask; it comes before the
    // pool is built so that a change left behind would show.
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    BlockWorkers workers(3);
    std::atomic<int> blockedEverywhere{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        workers.post([&](unsigned) {
            sigset_t mask;
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            bool all = true;
            for (const int signal :
                 {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGWINCH, SIGCHLD, SIGUSR1})
                all = all && sigismember(&mask, signal) == 1;
            // Counted before done, so the total is final once the waiting loop sees 3.
            if (all) ++blockedEverywhere;
            ++done;
        });
    while (done.load() < 3) std::this_thread::yield();
    EXPECT_EQ(blockedEverywhere.load(), 3);
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    // Compared with the earlier mask, as the test process may have started with some signals
    // blocked.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
}

}  // namespace
}  // namespace kw
