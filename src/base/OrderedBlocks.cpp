// SPDX-License-Identifier: MIT
#include "base/OrderedBlocks.h"

#include <pthread.h>
#include <signal.h>

namespace kw {

BlockWorkers::BlockWorkers(unsigned count) {
    // A thread starts with the signal mask of the thread that made it: all
    // blocked while they are made, and the caller's own mask back after.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        threads_.reserve(count);
        for (unsigned number = 0; number < count; ++number)
            threads_.emplace_back([this, number] { serve(number); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BlockWorkers::~BlockWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void BlockWorkers::post(std::function<void(unsigned)> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void BlockWorkers::serve(unsigned number) {
    for (;;) {
        std::function<void(unsigned)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            // The oldest first, so the block wanted next is done soonest.
            job = std::move(jobs_.front());
            jobs_.erase(jobs_.begin());
        }
        job(number);
    }
}

namespace {

unsigned configuredThreads = 1;

}  // namespace

void setTableThreads(unsigned count) { configuredThreads = count < 1 ? 1 : count; }

unsigned tableThreads() { return configuredThreads; }

BlockWorkers* tableWorkers() {
    // Made on first use and kept, so a batch of small tables starts no
    // thread and a batch of large ones starts them once.
    static std::unique_ptr<BlockWorkers> workers;
    if (configuredThreads <= 1) return nullptr;
    if (!workers || workers->count() != configuredThreads) {
        workers.reset();
        workers = std::make_unique<BlockWorkers>(configuredThreads);
    }
    return workers.get();
}

std::optional<unsigned> tableThreadsFrom(const char* value, unsigned defaultCount) {
    if (value == nullptr || *value == '\0') return defaultCount;
    unsigned count = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        count = count * 10 + static_cast<unsigned>(*c - '0');
        if (count > maxTableThreads) return std::nullopt;
    }
    if (count < 1) return std::nullopt;
    return count;
}

}  // namespace kw
