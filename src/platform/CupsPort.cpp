// SPDX-License-Identifier: MIT
// A printer reached through the CUPS spooler: each hardcopy is one job whose
// document is plain text, so the spooler's own filters turn it into what the
// queue drives (a PDF, PostScript, a driverless printer's raster); a raw
// queue still passes the bytes on unchanged.

#include <cups/cups.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>

#include "printer/PrinterFaultLog.h"
#include "platform/CupsJobState.h"
#include "platform/PrinterPorts.h"

namespace kw {

namespace {

constexpr const char* jobTitle = "Kestrelwave Optics";
constexpr const char* documentName = "hardcopy";
// Every exchange with the spooler is a round trip: a time-out of zero would
// fail them all, so the spooler always gets at least this long.
constexpr double shortestTimeout = 0.1;
constexpr const char* noAnswer = "no answer within the time-out";

// How the text is laid out by the spooler's text filter. The printer line
// is 80 characters: at 12 characters per inch that is 6.67 inches, which
// fits between half-inch margins on A4 (8.27 in) and on US Letter (8.5 in),
// so no line is wrapped. No page header ("prettyprint"), no banner pages,
// one page per sheet, whatever the queue's own defaults say.
struct JobOption {
    const char* name;
    const char* value;
};
constexpr JobOption textJobOptions[] = {
    {"cpi", "12"},      {"lpi", "6"},          {"page-left", "36"},      {"page-right", "36"},
    {"page-top", "36"}, {"page-bottom", "36"}, {"prettyprint", "false"}, {"job-sheets", "none,none"},
    {"number-up", "1"},
};

// Never ask for a password: the spooler's default would prompt on the
// terminal, in the middle of the program's screen.
const char* refusePassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

using SteadyClock = std::chrono::steady_clock;

// How often a wait on the spooler looks at its deadline.
constexpr double waitSlice = 0.05;
// The spooler takes a document in full even after it cancelled or forgot
// its job: the job's state is asked while the rows go out, at least twice
// in each time-out and at most once a second, so a lost job is known within
// the time-out rather than at the end of a long table.
constexpr double longestLook = 1.0;

class CupsPort final : public PrinterPort {
   public:
    CupsPort(std::string queue, double timeoutSeconds, double lookSeconds)
        : queue_(std::move(queue)),
          timeoutSeconds_(std::clamp(timeoutSeconds, shortestTimeout, 86400.0)),
          lookSeconds_(lookSeconds >= 0 ? lookSeconds : std::min(timeoutSeconds_ / 2, longestLook)) {}
    ~CupsPort() override { endJob(); }

    PortResult send(const char* data, std::size_t length) override {
        const PortPiece piece{data, length};
        const GatheredResult sent = sendPieces(&piece, 1);
        PortResult result;
        result.accepted = sent.wholePieces == 1 ? length : sent.accepted;
        result.status = sent.status;
        return result;
    }

    // A row in one call. The connection gathers the writes in its buffer
    // and sends them when it fills, so each piece is written on its own at
    // no extra cost, and a failure is known by piece.
    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override {
        GatheredResult result;
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) total += pieces[i].length;
        if (total == 0) {
            result.wholePieces = count;
            return result;
        }
        if (http_ == nullptr) {
            result.status = startJob();
            if (!result.status.ok()) return result;
        }
        if (SteadyClock::now() >= nextLook_) {
            result.status = watchJob();
            if (!result.status.ok()) {
                dropConnection();
                return result;
            }
        }
        for (; result.wholePieces < count; ++result.wholePieces) {
            const PortPiece& piece = pieces[result.wholePieces];
            if (piece.length == 0) continue;
            startWait();
            if (cupsWriteRequestData(http_, piece.data, piece.length) != HTTP_STATUS_CONTINUE) {
                // How much of the piece reached the spooler is unknown:
                // count none of it. The job's state says more than a
                // broken connection; a spooler that let the time-out pass
                // is not asked again, so the fault still comes then.
                result.status = failedRequest();
                if (!timedOut_)
                    if (const auto lost = lostJob(askJobState(watch()))) result.status = *lost;
                dropConnection();
                break;
            }
        }
        return result;
    }

    // What was sent is printed; the next character starts a new job. The
    // hardcopy is only done once the spooler has the whole document and
    // still means to print it: a job it cancelled, aborted, holds or no
    // longer knows is a printer that did not answer, as is a queue that
    // was stopped meanwhile, where the job would wait unseen.
    PrinterStatus endJob() override {
        if (http_ == nullptr) return {};
        startWait();
        const ipp_status_t finished = cupsFinishDocument(http_, destination_.c_str());
        PrinterStatus status;
        if (finished > IPP_STATUS_OK_CONFLICTING) {
            status = refusedRequest(finished);
            if (!timedOut_)
                if (const auto lost = lostJob(askJobState(watch()))) status = *lost;
        } else {
            status = queryJob();
        }
        dropConnection();
        return status;
    }

   private:
    // A request that failed: no answer in time, or what the spooler said.
    PrinterStatus failedRequest() const {
        return notePrinterCause(timedOut_ ? timeoutStatus() : ioErrorStatus(),
                                timedOut_ ? noAnswer : cupsLastErrorString());
    }

    // A request the spooler answered with an error: a job or queue it
    // refuses or no longer knows does not answer; anything else is an
    // input/output error.
    PrinterStatus refusedRequest(ipp_status_t answer) const {
        if (!timedOut_ && refusedJob(answer)) return notePrinterCause(timeoutStatus(), cupsLastErrorString());
        return failedRequest();
    }

    // Gives up a wait once the deadline has passed.
    static int onTimeout(http_t*, void* self) {
        CupsPort& port = *static_cast<CupsPort*>(self);
        if (SteadyClock::now() < port.deadline_) return 1;  // wait on
        port.timedOut_ = true;
        return 0;  // give up the request
    }

    // Every exchange with the spooler, from the question to the answer, is
    // one wait of the time-out.
    void startWait() {
        timedOut_ = false;
        deadline_ = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds_));
    }

    static bool refusedJob(ipp_status_t status) {
        return status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_NOT_POSSIBLE ||
               status == IPP_STATUS_ERROR_GONE || status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
    }

    // Sends a request and waits for the answer. cupsDoRequest would first
    // wait a fixed second for a "100 Continue" that a silent spooler never
    // sends, on top of the time-out: the request goes without asking for
    // one. With documentFollows, the request stays open for the document
    // and there is no answer yet. Takes the request.
    ipp_t* exchange(ipp_t* request, bool documentFollows = false) {
        return exchangeOn(http_, request, documentFollows);
    }

    ipp_t* exchangeOn(http_t* http, ipp_t* request, bool documentFollows = false) {
        startWait();
        // A spooler that closed the connection after its last answer is
        // asked again on a new one.
        const char* connection = httpGetField(http, HTTP_FIELD_CONNECTION);
        bool sent = connection == nullptr || strcasecmp(connection, "close") != 0 || reconnect(http);
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, documentFollows ? 0 : ippLength(request));  // 0: chunked, as long as it takes
        sent = sent && (httpPost(http, "/") == 0 || (reconnect(http) && httpPost(http, "/") == 0));
        ippSetState(request, IPP_STATE_IDLE);
        for (ipp_state_t state = IPP_STATE_IDLE; sent && state != IPP_STATE_DATA;) {
            state = ippWrite(http, request);
            sent = state != IPP_STATE_ERROR;
        }
        ippDelete(request);
        if (documentFollows) documentOpen_ = sent;
        if (!sent || documentFollows) return nullptr;
        ipp_t* response = cupsGetResponse(http, "/");
        if (httpGetState(http) != HTTP_STATE_WAITING) httpFlush(http);
        return response;
    }

    int connectMilliseconds() const { return static_cast<int>(std::ceil(timeoutSeconds_ * 1000.0)); }

    bool reconnect(http_t* http) {
        if (httpReconnect2(http, connectMilliseconds(), nullptr) == 0) return true;
        timedOut_ = true;  // the spooler is no longer there
        return false;
    }

    http_t* connect() {
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                    connectMilliseconds(), nullptr);
        // Waits are cut into slices, each a look at the deadline.
        if (http != nullptr) httpSetTimeout(http, std::min(waitSlice, timeoutSeconds_), onTimeout, this);
        return http;
    }

    // A second connection for the job's state: the first is in the middle
    // of the document. Null when the spooler cannot be reached.
    http_t* watch() {
        if (watch_ == nullptr && job_ != 0) watch_ = connect();
        return watch_;
    }

    void closeWatch() {
        if (watch_ != nullptr) httpClose(watch_);
        watch_ = nullptr;
    }

    // While the rows go out: the job must still be one the spooler means to
    // print. A spooler that does not answer within the time-out does not
    // answer; one that cannot be reached proves nothing here, the next send
    // tells.
    PrinterStatus watchJob() {
        const JobAnswer answer = askJobState(watch());
        nextLook_ = SteadyClock::now() + lookInterval();
        if (!answer.answered && timedOut_) return notePrinterCause(timeoutStatus(), noAnswer);
        return lostJob(answer).value_or(PrinterStatus{});
    }

    SteadyClock::duration lookInterval() const {
        return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(lookSeconds_));
    }

    PrinterStatus startJob() {
        cupsSetPasswordCB2(refusePassword, nullptr);
        timedOut_ = false;
        job_ = 0;
        http_ = connect();
        // No spooler to talk to: the printer does not answer.
        if (http_ == nullptr) return notePrinterCause(timeoutStatus(), "the print service is not running");

        const PrinterStatus ready = checkDestination();
        if (!ready.ok()) {
            dropConnection();
            return ready;
        }

        job_ = createJob();
        if (job_ == 0) {
            const bool refused = cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
            const PrinterStatus status =
                refused ? notePrinterCause(timeoutStatus(), "not accepting jobs") : failedRequest();
            dropConnection();
            return status;
        }
        if (!startDocument()) {
            const PrinterStatus status = failedRequest();
            dropConnection();
            return status;
        }
        nextLook_ = SteadyClock::now() + lookInterval();
        return PrinterStatus{};
    }

    ipp_t* newRequest(ipp_op_t operation) const {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri().c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        return request;
    }

    std::string printerUri() const {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", destination_.c_str());
        return uri;
    }

    // The job's number, 0 when the spooler refused it.
    int createJob() {
        ipp_t* request = newRequest(IPP_OP_CREATE_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobTitle);
        cups_option_t* options = nullptr;
        int optionCount = 0;
        for (const JobOption& option : textJobOptions)
            optionCount = cupsAddOption(option.name, option.value, optionCount, &options);
        cupsEncodeOptions2(request, optionCount, options, IPP_TAG_OPERATION);
        cupsEncodeOptions2(request, optionCount, options, IPP_TAG_JOB);
        cupsFreeOptions(optionCount, options);
        ipp_t* response = exchange(request);
        if (response == nullptr) return 0;
        int job = 0;
        if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
            if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
                job = ippGetInteger(id, 0);
        }
        ippDelete(response);
        return job;
    }

    // The one document of the job, sent as the rows come.
    bool startDocument() {
        ipp_t* request = newRequest(IPP_OP_SEND_DOCUMENT);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, documentName);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_TEXT);
        ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
        exchange(request, true);
        return documentOpen_;
    }

    // The queue must exist, run and take jobs; a spooler would otherwise
    // hold the hardcopy silently where the user expects paper.
    PrinterStatus checkDestination() {
        if (queue_.empty()) {
            // The user's or the server's default: lpoptions, LPDEST, PRINTER.
            startWait();
            cups_dest_t* dest = cupsGetNamedDest(http_, nullptr, nullptr);
            if (dest == nullptr) return notePrinterCause(timeoutStatus(), "no default queue is set");
            destination_ = dest->name;
            cupsFreeDests(1, dest);
        } else {
            destination_ = queue_;
        }
        // Asked directly on this connection: a named lookup through
        // cupsGetNamedDest falls back to a search of its own, with its own
        // connection and none of our time-out.
        return queryPrinter(true);
    }

    // Before a job, the queue must also take jobs; once it has the job,
    // only whether it prints counts.
    PrinterStatus queryPrinter(bool mustAccept) {
        static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state",
                                             "printer-state-reasons"};
        ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(wanted)), nullptr, wanted);
        ipp_t* response = exchange(request);
        if (response == nullptr) return failedRequest();

        PrinterStatus status;
        const ipp_status_t answer = ippGetStatusCode(response);
        if (answer == IPP_STATUS_ERROR_NOT_FOUND) {
            status = notePrinterCause(timeoutStatus(), "no such queue");  // no such printer: nobody answers
        } else if (answer > IPP_STATUS_OK_CONFLICTING) {
            status = notePrinterCause(ioErrorStatus(), cupsLastErrorString());
        } else {
            status = printerStatus(response, mustAccept);
        }
        ippDelete(response);
        return status;
    }

    // What the spooler said when asked for the job's state.
    struct JobAnswer {
        bool answered = false;
        ipp_status_t status = IPP_STATUS_OK;
        int state = 0;  // 0: none given
    };

    JobAnswer askJobState(http_t* connection) {
        JobAnswer answer;
        if (connection == nullptr) return answer;
        static const char* const wanted[] = {"job-state"};
        ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(wanted)), nullptr, wanted);
        ipp_t* response = exchangeOn(connection, request);
        if (response == nullptr) return answer;
        answer.answered = true;
        answer.status = ippGetStatusCode(response);
        if (ipp_attribute_t* attribute = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            answer.state = ippGetInteger(attribute, 0);
        ippDelete(response);
        return answer;
    }

    // A job that the spooler cancelled, aborted or no longer knows never
    // reaches the paper: the printer does not answer, with the job's state
    // as the cause. Nothing when the job lives on, or nothing was said.
    static std::optional<PrinterStatus> lostJob(const JobAnswer& answer) {
        if (!answer.answered) return std::nullopt;
        if (answer.status == IPP_STATUS_ERROR_NOT_FOUND || answer.status == IPP_STATUS_ERROR_GONE)
            return notePrinterCause(timeoutStatus(), "the job is no longer known");
        if (answer.status > IPP_STATUS_OK_CONFLICTING) return std::nullopt;
        switch (answer.state) {
            case IPP_JSTATE_CANCELED: return notePrinterCause(timeoutStatus(), "the job was cancelled");
            case IPP_JSTATE_ABORTED: return notePrinterCause(timeoutStatus(), "the job was aborted");
            default: return std::nullopt;
        }
    }

    // What the spooler says of the finished job.
    PrinterStatus queryJob() {
        const JobAnswer answer = askJobState(http_);
        if (!answer.answered) return failedRequest();
        if (const auto lost = lostJob(answer)) return *lost;
        if (answer.status > IPP_STATUS_OK_CONFLICTING) return refusedRequest(answer.status);
        return statusOfJob(answer.state, [this] { return queryPrinter(false); });
    }

    static PrinterStatus printerStatus(ipp_t* attributes, bool mustAccept) {
        // Out of paper comes first, as in the printer's own status order.
        if (ipp_attribute_t* reasons =
                ippFindAttribute(attributes, "printer-state-reasons", IPP_TAG_KEYWORD)) {
            for (int i = 0; i < ippGetCount(reasons); ++i) {
                if (reasonIsOutOfPaper(ippGetString(reasons, i, nullptr)))
                    return notePrinterCause(outOfPaperStatus(), ippGetString(reasons, i, nullptr));
            }
        }
        if (ipp_attribute_t* state = ippFindAttribute(attributes, "printer-state", IPP_TAG_ENUM)) {
            if (ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
                return notePrinterCause(timeoutStatus(), "stopped");
        }
        if (ipp_attribute_t* accepting =
                ippFindAttribute(attributes, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
            if (mustAccept && !ippGetBoolean(accepting, 0))
                return notePrinterCause(timeoutStatus(), "not accepting jobs");
        }
        return PrinterStatus{};
    }

    void dropConnection() {
        if (http_ != nullptr) httpClose(http_);
        http_ = nullptr;
        documentOpen_ = false;
        closeWatch();
    }

    std::string queue_;
    double timeoutSeconds_;
    double lookSeconds_;  // between two questions for the job's state while it is sent
    std::string destination_;
    http_t* http_ = nullptr;   // open while a job is being sent
    http_t* watch_ = nullptr;  // asks the job's state meanwhile
    SteadyClock::time_point nextLook_{};
    int job_ = 0;
    bool documentOpen_ = false;
    bool timedOut_ = false;
    SteadyClock::time_point deadline_{};
};

}  // namespace

bool stateReasonIs(const char* reason, std::string_view keyword) {
    if (reason == nullptr) return false;
    const std::string_view text(reason);
    if (text.size() < keyword.size() || text.substr(0, keyword.size()) != keyword) return false;
    const std::string_view suffix = text.substr(keyword.size());
    return suffix.empty() || suffix == "-error" || suffix == "-warning";
}

bool reasonIsOutOfPaper(const char* reason) {
    return stateReasonIs(reason, "media-empty") || stateReasonIs(reason, "media-needed");
}

std::unique_ptr<PrinterPort> makeCupsPort(std::string queue, double timeoutSeconds, double lookSeconds) {
    return std::make_unique<CupsPort>(std::move(queue), timeoutSeconds, lookSeconds);
}

}  // namespace kw
