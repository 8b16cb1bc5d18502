// SPDX-License-Identifier: MIT
// A printer reached as a device node or a file: /dev/usb/lp0, a serial line,
// a FIFO read by some other program, or a plain file collecting hardcopies.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <vector>

#include "printer/PrinterFaultLog.h"
#include "platform/PrinterPorts.h"

namespace kw {

namespace {

using SteadyClock = std::chrono::steady_clock;

PrinterStatus statusForError(int errorCode) {
    // A full disk, or the file-size limit: no more paper either way.
    // EIO from a device or a terminal whose other side has gone, EPIPE
    // from a FIFO nobody reads any more, and everything unforeseen.
    const PrinterStatus status =
        errorCode == ENOSPC || errorCode == EFBIG ? outOfPaperStatus() : ioErrorStatus();
    return notePrinterCause(status, std::strerror(errorCode));
}

// Opening tells "no printer there" apart from a destination that is wrong:
// a device without its hardware or driver (ENXIO, ENODEV; also a FIFO that
// no program reads) does not answer, as a spooler without the queue does.
PrinterStatus statusForOpenError(int errorCode) {
    if (errorCode == ENXIO || errorCode == ENODEV)
        return notePrinterCause(timeoutStatus(), std::strerror(errorCode));
    return statusForError(errorCode);
}

// Where a path leads once the symbolic links of its last part are followed,
// also when the last link points at nothing.
std::filesystem::path finalTarget(std::filesystem::path path) {
    namespace fs = std::filesystem;
    std::error_code failed;
    path = fs::absolute(path, failed);
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, failed)); ++hops) {
        const fs::path target = fs::read_symlink(path, failed);
        if (failed) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// True when a path leads into /dev, where files are never made: there a
// name that is missing is a device that is not there.
bool inDeviceDirectory(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path target = finalTarget(path);
    const fs::path directory = fs::weakly_canonical(target.parent_path(), failed);
    const fs::path where = failed ? target.lexically_normal() : directory / target.filename();
    const fs::path devices = "/dev";
    auto part = where.begin();
    for (auto wanted = devices.begin(); wanted != devices.end(); ++wanted, ++part) {
        if (part == where.end() || *part != *wanted) return false;
    }
    return true;
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end
// the program; the error trap should see EPIPE instead. The signal is held
// back while writing, and one raised by our write is taken off again, so a
// handler or default action the rest of the program relies on is untouched.
class SigpipeHold {
   public:
    SigpipeHold() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~SigpipeHold() {
        if (!alreadyPending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec noWait{};
                while (sigtimedwait(&pipeOnly_, nullptr, &noWait) == -1 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;

   private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool alreadyPending_ = false;
};

int pollMilliseconds(SteadyClock::duration remaining) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    if (ms <= 0) return 0;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

class DevicePort final : public PrinterPort {
   public:
    DevicePort(std::string path, double timeoutSeconds) : path_(std::move(path)) {
        // Capped at a day: far beyond any printer, and no overflow below.
        const double seconds = std::fmin(timeoutSeconds, 86400.0);
        patience_ = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    }
    ~DevicePort() override { closeDevice(); }

    PortResult send(const char* data, std::size_t length) override {
        PortResult result;
        if (length == 0) return result;
        iovec run{const_cast<char*>(data), length};
        result.accepted = transfer(&run, 1, result.status);
        return result;
    }

    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override {
        GatheredResult result;
        runs_.clear();
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) total += pieces[i].length;
        if (total <= sizeof joined_) {
            // A row is short: copied together, it is cheaper for the kernel
            // than a list of pieces.
            char* out = joined_;
            for (std::size_t i = 0; i < count; ++i) {
                std::memcpy(out, pieces[i].data, pieces[i].length);
                out += pieces[i].length;
            }
            runs_.push_back({joined_, total});
        } else {
            for (std::size_t i = 0; i < count; ++i)
                runs_.push_back({const_cast<char*>(pieces[i].data), pieces[i].length});
        }
        std::size_t taken = transfer(runs_.data(), runs_.size(), result.status);
        // Counted back into pieces: a fault belongs to the first piece not
        // taken whole.
        while (result.wholePieces < count && taken >= pieces[result.wholePieces].length) {
            taken -= pieces[result.wholePieces].length;
            ++result.wholePieces;
        }
        result.accepted = taken;
        return result;
    }

    // Each hardcopy opens the device anew, so a file can be moved away
    // between hardcopies and a printer can be switched off and on.
    PrinterStatus endJob() override {
        closeDevice();
        return {};
    }

    // A file takes rows in large writes as it takes them one by one; what
    // it keeps on a fault is told by the characters it took.
    bool takesGatheredRows() const override { return fd_ >= 0 && regularFile_; }

   private:
    // Writes the runs in order, one system call for all of them while the
    // device keeps up; returns how many characters it took.
    std::size_t transfer(iovec* runs, std::size_t count, PrinterStatus& status) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) total += runs[i].iov_len;
        if (total == 0) return 0;
        if (fd_ < 0 && !openDevice(status)) return 0;

        std::size_t accepted = 0;
        if (mayRaiseSigpipe_) {
            SigpipeHold hold;
            accepted = writeRuns(runs, count, total, status);
        } else {
            accepted = writeRuns(runs, count, total, status);
        }
        // A failed device is opened afresh for the next hardcopy: the user
        // may have reconnected it by then.
        if (!status.ok()) closeDevice();
        return accepted;
    }

    // The writes and waits of transfer().
    std::size_t writeRuns(iovec* runs, std::size_t count, std::size_t total, PrinterStatus& status) {
        // The clock is read only once a write has to wait: a device that
        // takes the row at once costs one system call.
        SteadyClock::time_point deadline{};
        bool waiting = false;  // deadline holds the end of the current wait
        bool hungUp = false;
        std::size_t accepted = 0;
        while (accepted < total) {
            // Runs taken whole are skipped; the first one left starts where
            // the device stopped.
            while (runs->iov_len == 0) {
                ++runs;
                --count;
            }
            const int batch = static_cast<int>(std::min<std::size_t>(count, IOV_MAX));
            // One run is what a row nearly always is; plain write takes it
            // with less work in the kernel than a list of one.
            const ssize_t written =
                batch == 1 ? ::write(fd_, runs->iov_base, runs->iov_len) : ::writev(fd_, runs, batch);
            if (written > 0) {
                accepted += static_cast<std::size_t>(written);
                consume(runs, static_cast<std::size_t>(written));
                // The time-out is for each wait, as a printer answers every
                // character: progress starts the clock again.
                waiting = false;
                hungUp = false;
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                status = statusForError(errno);
                break;
            }
            if (hungUp) {
                // The other side is gone, yet the write neither fails nor
                // proceeds: no printer is there.
                status = notePrinterCause(ioErrorStatus(), "the other side has gone");
                break;
            }
            const auto now = SteadyClock::now();
            if (!waiting) {
                deadline = now + patience_;
                waiting = true;
            }
            const auto remaining = deadline - now;
            if (remaining <= SteadyClock::duration::zero()) {
                status = notePrinterCause(timeoutStatus(), "no answer within the time-out");
                break;
            }
            pollfd wait{fd_, POLLOUT, 0};
            const int ready = ::poll(&wait, 1, pollMilliseconds(remaining));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                status = statusForError(errno);
                break;
            }
            if (ready == 0) {
                status = notePrinterCause(timeoutStatus(), "no answer within the time-out");
                break;
            }
            // POLLERR or POLLHUP: the next write reports what went wrong.
            if ((wait.revents & POLLOUT) == 0) hungUp = true;
        }
        return accepted;
    }

    // Takes `written` characters off the front of the runs.
    static void consume(iovec* runs, std::size_t written) {
        for (; written > 0; ++runs) {
            const std::size_t part = std::min(written, runs->iov_len);
            runs->iov_base = static_cast<char*>(runs->iov_base) + part;
            runs->iov_len -= part;
            written -= part;
        }
    }

    bool openDevice(PrinterStatus& status) {
        // Appended to, never truncated: earlier hardcopies in a file stay.
        // Non-blocking, so that a printer that does not answer cannot hang
        // the program; the waits are done with poll and the time-out.
        constexpr int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        int fd = ::open(path_.c_str(), flags);
        // Only a plain file is made where nothing is: a device name that
        // names nothing must not turn into a file that swallows hardcopies.
        bool deviceMissing = false;
        if (fd < 0 && errno == ENOENT) {
            deviceMissing = inDeviceDirectory(path_);
            if (!deviceMissing) fd = ::open(path_.c_str(), flags | O_CREAT, 0644);
        }
        if (fd < 0) {
            status = deviceMissing ? notePrinterCause(timeoutStatus(), std::strerror(ENOENT))
                                   : statusForOpenError(errno);
            return false;
        }
        fd_ = fd;
        // Only pipes and sockets raise SIGPIPE; files and printer devices
        // are written without the extra signal-mask calls.
        struct stat info {};
        const bool known = ::fstat(fd, &info) == 0;
        mayRaiseSigpipe_ = !known || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
        regularFile_ = known && S_ISREG(info.st_mode);
        return true;
    }

    void closeDevice() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::string path_;
    SteadyClock::duration patience_{};
    std::vector<iovec> runs_;  // kept, so a row allocates nothing
    char joined_[1024];
    int fd_ = -1;
    bool mayRaiseSigpipe_ = true;
    bool regularFile_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> makeDevicePort(std::string path, double timeoutSeconds) {
    return std::make_unique<DevicePort>(std::move(path), timeoutSeconds);
}

}  // namespace kw
