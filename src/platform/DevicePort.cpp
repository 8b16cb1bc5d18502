// A printer reached as a device node or a file: /dev/usb/lp0, a serial line,
// a FIFO read by some other program, or a plain file collecting hardcopies.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <ctime>
#include <optional>

#include "platform/PrinterPorts.h"

namespace kw {

namespace {

using SteadyClock = std::chrono::steady_clock;

PrinterStatus statusForError(int errorCode) {
    PrinterStatus status;
    if (errorCode == ENOSPC || errorCode == EFBIG) {
        // A full disk, or the file-size limit: no more paper either way.
        status.outOfPaper = true;
    } else {
        // EIO from a device or a terminal whose other side has gone, EPIPE
        // from a FIFO nobody reads any more, and everything unforeseen.
        status.ioError = true;
    }
    return status;
}

PrinterStatus timeoutStatus() {
    PrinterStatus status;
    status.timeout = true;
    return status;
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
        if (fd_ < 0 && !openDevice(result.status)) return result;

        std::optional<SigpipeHold> hold;
        if (mayRaiseSigpipe_) hold.emplace();
        // The clock is read only once a write has to wait: a device that
        // takes the text at once costs one system call.
        std::optional<SteadyClock::time_point> deadline;
        bool hungUp = false;
        while (result.accepted < length) {
            const ssize_t written = ::write(fd_, data + result.accepted, length - result.accepted);
            if (written > 0) {
                result.accepted += static_cast<std::size_t>(written);
                // The time-out is for each wait, as a printer answers every
                // character: progress starts the clock again.
                deadline.reset();
                hungUp = false;
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                result.status = statusForError(errno);
                break;
            }
            if (hungUp) {
                // The other side is gone, yet the write neither fails nor
                // proceeds: no printer is there.
                result.status.ioError = true;
                break;
            }
            const auto now = SteadyClock::now();
            if (!deadline) deadline = now + patience_;
            const auto remaining = *deadline - now;
            if (remaining <= SteadyClock::duration::zero()) {
                result.status = timeoutStatus();
                break;
            }
            pollfd wait{fd_, POLLOUT, 0};
            const int ready = ::poll(&wait, 1, pollMilliseconds(remaining));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                result.status = statusForError(errno);
                break;
            }
            if (ready == 0) {
                result.status = timeoutStatus();
                break;
            }
            // POLLERR or POLLHUP: the next write reports what went wrong.
            if ((wait.revents & POLLOUT) == 0) hungUp = true;
        }
        // A failed device is opened afresh for the next hardcopy: the user
        // may have reconnected it by then.
        if (!result.status.ok()) closeDevice();
        return result;
    }

    // Each hardcopy opens the device anew, so a file can be moved away
    // between hardcopies and a printer can be switched off and on.
    void endJob() override { closeDevice(); }

   private:
    bool openDevice(PrinterStatus& status) {
        // Appended to, never truncated: earlier hardcopies in a file stay.
        // Non-blocking, so that a printer that does not answer cannot hang
        // the program; the waits are done with poll and the time-out.
        const int fd =
            ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            status = statusForError(errno);
            return false;
        }
        fd_ = fd;
        // Only pipes and sockets raise SIGPIPE; files and printer devices
        // are written without the extra signal-mask calls.
        struct stat info {};
        mayRaiseSigpipe_ = ::fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
        return true;
    }

    void closeDevice() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::string path_;
    SteadyClock::duration patience_{};
    int fd_ = -1;
    bool mayRaiseSigpipe_ = true;
};

}  // namespace

std::unique_ptr<PrinterPort> makeDevicePort(std::string path, double timeoutSeconds) {
    return std::make_unique<DevicePort>(std::move(path), timeoutSeconds);
}

}  // namespace kw
