// SPDX-License-Identifier: MIT
#pragma once
// Spreads a proof over processes: each child runs its share and sends back
// its tally (a plain struct) through a pipe.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace kwref {

template <class Tally>
struct Tallies {
    std::vector<Tally> parts;
    bool complete = true;  // every process started, finished and sent its whole tally
};

template <class Tally, class Share>
Tallies<Tally> tallyInProcesses(unsigned processes, Share share) {
    static_assert(std::is_trivially_copyable_v<Tally>, "a tally goes through a pipe as bytes");
    Tallies<Tally> result;
    std::vector<std::pair<pid_t, int>> children;
    for (unsigned p = 0; p < processes; ++p) {
        int fds[2];
        if (pipe(fds) != 0) {
            result.complete = false;
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Tally tally{};
            share(p, tally);
            const ssize_t written = write(fds[1], &tally, sizeof tally);
            _exit(written == static_cast<ssize_t>(sizeof tally) ? 0 : 1);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            result.complete = false;
            break;
        }
        children.emplace_back(pid, fds[0]);
    }
    for (auto [pid, fd] : children) {
        Tally part{};
        std::size_t got = 0;
        while (got < sizeof part) {
            const ssize_t n = read(fd, reinterpret_cast<char*>(&part) + got, sizeof part - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        if (got != sizeof part || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result.complete = false;
        else
            result.parts.push_back(part);
    }
    return result;
}

template <class Tally>
struct Total {
    Tally sum{};
    bool complete = true;  // as in Tallies
    double seconds = 0;    // from the start to the last tally read
};

// The same, the parts added up (Tally has +=) and the run timed.
template <class Tally, class Share>
Total<Tally> totalInProcesses(unsigned processes, Share share) {
    const auto started = std::chrono::steady_clock::now();
    const Tallies<Tally> tallies = tallyInProcesses<Tally>(processes, share);
    Total<Tally> total;
    total.complete = tallies.complete;
    for (const Tally& part : tallies.parts) total.sum += part;
    total.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return total;
}

}  // namespace kwref
