#pragma once
// A private CUPS scheduler for the printer tests, started by
// scripts/cups-test-server.sh for the test process that uses it and removed
// with it, plus the job queries the tests make of it.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace kw::test {

// From the source folder the build names, not from __FILE__: Debian's flags
// map source paths to "." (-ffile-prefix-map).
inline const std::filesystem::path serverScript =
    std::filesystem::path(KW_SOURCE_DIR) / "scripts" / "cups-test-server.sh";

// The private scheduler, shared by the tests of one process.
struct PrivateCups {
    bool running = false;
    std::string whyNot;
    std::map<std::string, std::string> settings;  // CUPS_SERVER, KW_CUPS_DIR, ...

    // The script's path as a named string: a literal plus a temporary string
    // trips a false -Wrestrict in GCC 12 at -O3.
    void start() {
        const std::string script = serverScript.string();
        const std::string command = "'" + script + "' start " + std::to_string(::getpid()) + " 2>&1";
        FILE* out = ::popen(command.c_str(), "r");
        if (out == nullptr) {
            whyNot = "cannot run " + script;
            return;
        }
        std::string messages;
        char line[4096];
        while (std::fgets(line, sizeof line, out) != nullptr) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            const auto equals = text.find('=');
            if (text.rfind("CUPS_SERVER=", 0) == 0 || text.rfind("KW_CUPS_", 0) == 0) {
                settings[text.substr(0, equals)] = text.substr(equals + 1);
            } else {
                messages += text + "\n";
            }
        }
        const int status = ::pclose(out);
        const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (exitCode == 0 && settings.count("CUPS_SERVER") != 0) {
            running = true;
        } else {
            while (!messages.empty() && messages.back() == '\n') messages.pop_back();
            whyNot = "no private CUPS scheduler (exit " + std::to_string(exitCode) + "): " + messages;
        }
    }

    void stop() {
        if (!running) return;
        const std::string script = serverScript.string();
        const std::string command = "'" + script + "' stop '" + settings["KW_CUPS_DIR"] + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "stopping the private cupsd failed";
        running = false;
    }

    std::string socket() { return settings["CUPS_SERVER"]; }
    std::filesystem::path capture() { return settings["KW_CUPS_CAPTURE"]; }
    // Where the device of a queue writes its jobs.
    std::filesystem::path deviceFile(const std::string& queue) {
        return std::filesystem::path(settings["KW_CUPS_DIR"]) / "out" / queue;
    }
    bool mediaEmptyReported() { return settings["KW_CUPS_MEDIA_EMPTY"] == "yes"; }
    bool pageQueues() { return settings["KW_CUPS_PAGE_QUEUES"] == "yes"; }
};

inline int jobCount(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

// Jobs not yet completed, cancelled or aborted.
inline int activeJobCount(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}


}  // namespace kw::test
