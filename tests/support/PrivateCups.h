// SPDX-License-Identifier: MIT
#pragma once
// A private CUPS scheduler for the printer tests, plus the job queries the
// tests make of it. Under CTest the whole run shares one, started by a
// fixture (its settings in the file KW_CUPS_SETTINGS names); a test binary
// run by hand starts its own through scripts/cups-test-server.sh and removes
// it at the end. Either way a test that prints or changes a queue does so on
// a queue of its own (OwnQueue).
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace kw::test {

// From the source folder the build names, not from __FILE__: Debian's flags
// map source paths to "." (-ffile-prefix-map).
inline const std::filesystem::path serverScript =
    std::filesystem::path(KW_SOURCE_DIR) / "scripts" / "cups-test-server.sh";

// The private scheduler, shared by the tests of one process, or of the whole
// test run.
struct PrivateCups {
    bool running = false;
    bool shared = false;  // the test run's, which its fixture stops
    std::string whyNot;
    std::map<std::string, std::string> settings;  // CUPS_SERVER, KW_CUPS_DIR, ...

    // The run's scheduler when the fixture has written its settings, else
    // one of this process's own.
    void start() {
        const char* file = std::getenv("KW_CUPS_SETTINGS");
        std::ifstream in(file != nullptr ? file : "");
        if (!in) return startOwn();
        shared = true;
        std::string messages;
        for (std::string text; std::getline(in, text);) read(text, messages);
        if (settings.count("KW_CUPS_WHY_NOT") != 0) {
            whyNot = "no private CUPS scheduler for the test run: " + settings["KW_CUPS_WHY_NOT"];
        } else if (settings.count("CUPS_SERVER") == 0) {
            whyNot = std::string("no scheduler's settings in ") + file;
        } else {
            running = true;
        }
    }

    // The script's path as a named string: a literal plus a temporary string
    // trips a false -Wrestrict in GCC 12 at -O3.
    void startOwn() {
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
            read(text, messages);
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

    // One line of the script's output: a setting, or a message kept.
    void read(const std::string& text, std::string& messages) {
        const auto equals = text.find('=');
        if (text.rfind("CUPS_SERVER=", 0) == 0 || text.rfind("KW_CUPS_", 0) == 0) {
            settings[text.substr(0, equals)] = text.substr(equals + 1);
        } else {
            messages += text + "\n";
        }
    }

    void stop() {
        if (!running || shared) return;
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
    // The options the device's backend was handed with the last job there.
    std::filesystem::path optionsFile(const std::string& queue) {
        std::filesystem::path file = deviceFile(queue);
        return file += ".options";
    }
    bool mediaEmptyReported() { return settings["KW_CUPS_MEDIA_EMPTY"] == "yes"; }
    bool pageQueues() { return settings["KW_CUPS_PAGE_QUEUES"] == "yes"; }
};

// A capture queue of the running test's own, named after the test (and a
// case, when given): its jobs, its device file and its state are no other
// test's. Removed with this object. A device mode is one of the capture
// backend's ("wait", "fail", ...); settings are more lpadmin options, such
// as "-o printer-error-policy=abort-job".
struct OwnQueue {
    OwnQueue(PrivateCups& server, const std::string& testCase = "", const std::string& deviceMode = "",
             const std::string& settings = "")
        : socket(server.socket()) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string full = std::string(test->test_suite_name()) + "-" + test->name();
        if (!testCase.empty()) full += "-" + testCase;
        for (char c : full)
            name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '-';
        device = server.deviceFile(name);
        options = server.optionsFile(name);
        for (const auto& file : {device, options, waitingFile(), releaseFile()})
            std::filesystem::remove(file);
        // The scheduler takes names of up to 127 characters.
        created = name.size() <= 127 && std::system(("CUPS_SERVER='" + socket + "' lpadmin -p '" + name +
                                                     "' -E -v 'kwcapture:" + device.string() +
                                                     (deviceMode.empty() ? "" : "?" + deviceMode) + "' " +
                                                     settings + " >/dev/null 2>&1")
                                                        .c_str()) == 0;
    }
    ~OwnQueue() {
        // A job the "wait" mode holds is let go, so the backend ends.
        std::error_code ignored;
        if (std::filesystem::exists(waitingFile(), ignored)) std::ofstream{releaseFile()};
        // A queue left behind goes with the run's scheduler.
        if (std::system(("CUPS_SERVER='" + socket + "' lpadmin -x '" + name + "' >/dev/null 2>&1").c_str()) !=
            0) {
        }
    }
    OwnQueue(const OwnQueue&) = delete;
    OwnQueue& operator=(const OwnQueue&) = delete;

    // In the "wait" mode: there once a job has reached the device, which
    // holds it until the release file is made.
    std::filesystem::path waitingFile() const { return std::filesystem::path(device) += ".processing"; }
    std::filesystem::path releaseFile() const { return std::filesystem::path(device) += ".release"; }

    std::string socket;
    std::string name;
    std::filesystem::path device;   // each job's bytes
    std::filesystem::path options;  // the backend's options with the last job
    bool created = false;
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

// The jobs of a queue still active once they have had every chance to end:
// the backend puts a job's bytes in place a moment before the scheduler
// marks the job completed. A job that never ends stays counted.
inline int activeJobCountOnceSettled(const char* queue) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int count = activeJobCount(queue);
    while (count != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        count = activeJobCount(queue);
    }
    return count;
}

// A backend's options argument as name and value: "name=value" pairs, a
// boolean as "name" (true) or "noname" (false), separated by blanks. What
// tells one job from another (its identity, host and times) is left out.
inline std::map<std::string, std::string> backendOptions(const std::filesystem::path& file) {
    static const std::set<std::string> perJob = {
        "job-uuid",           "job-originating-host-name", "time-at-creation",
        "time-at-processing", "date-time-at-creation",     "date-time-at-processing"};
    std::ifstream in(file);
    std::map<std::string, std::string> options;
    for (std::string word; in >> word;) {
        const auto equals = word.find('=');
        std::string name = word.substr(0, equals);
        std::string value = equals == std::string::npos ? "true" : word.substr(equals + 1);
        if (equals == std::string::npos && name.rfind("no", 0) == 0) {
            name.erase(0, 2);
            value = "false";
        }
        if (perJob.count(name) == 0) options[name] = value;
    }
    return options;
}

// One attribute of the newest job of a queue, its values joined by ",";
// "" when there is no such job or attribute.
inline std::string newestJobAttribute(const char* queue, const char* name) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i) newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    if (newest == 0) return "";
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", newest);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, name);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::string values;
    if (ipp_attribute_t* attribute = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
        for (int i = 0; i < ippGetCount(attribute); ++i) {
            const char* value = ippGetString(attribute, i, nullptr);
            values += (i ? "," : "") + std::string(value ? value : "");
        }
    }
    ippDelete(response);
    return values;
}

}  // namespace kw::test
