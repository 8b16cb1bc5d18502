// A printer reached through the CUPS spooler: each hardcopy is one job whose
// document is plain text, so the spooler's own filters turn it into what the
// queue drives (a PDF, PostScript, a driverless printer's raster); a raw
// queue still passes the bytes on unchanged.

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "console/PrinterFaultLog.h"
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
    {"cpi", "12"},        {"lpi", "6"},           {"page-left", "36"},      {"page-right", "36"},
    {"page-top", "36"},   {"page-bottom", "36"},  {"prettyprint", "false"}, {"job-sheets", "none,none"},
    {"number-up", "1"},
};

// Never ask for a password: the spooler's default would prompt on the
// terminal, in the middle of the program's screen.
const char* refusePassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

class CupsPort final : public PrinterPort {
   public:
    CupsPort(std::string queue, double timeoutSeconds)
        : queue_(std::move(queue)), timeoutSeconds_(std::clamp(timeoutSeconds, shortestTimeout, 86400.0)) {}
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
        timedOut_ = false;
        for (; result.wholePieces < count; ++result.wholePieces) {
            const PortPiece& piece = pieces[result.wholePieces];
            if (piece.length == 0) continue;
            if (cupsWriteRequestData(http_, piece.data, piece.length) != HTTP_STATUS_CONTINUE) {
                // How much of the piece reached the spooler is unknown:
                // count none of it.
                result.status = failedRequest();
                dropConnection();
                break;
            }
        }
        return result;
    }

    // What was sent is printed; the next character starts a new job.
    void endJob() override {
        if (http_ == nullptr) return;
        cupsFinishDocument(http_, destination_.c_str());
        dropConnection();
    }

   private:
    // A request that failed: no answer in time, or what the spooler said.
    PrinterStatus failedRequest() const {
        return notePrinterCause(timedOut_ ? timeoutStatus() : ioErrorStatus(),
                                timedOut_ ? noAnswer : cupsLastErrorString());
    }

    static int onTimeout(http_t*, void* self) {
        static_cast<CupsPort*>(self)->timedOut_ = true;
        return 0;  // give up the request
    }

    PrinterStatus startJob() {
        cupsSetPasswordCB2(refusePassword, nullptr);
        timedOut_ = false;
        const int connectMilliseconds = static_cast<int>(std::ceil(timeoutSeconds_ * 1000.0));
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             connectMilliseconds, nullptr);
        // No spooler to talk to: the printer does not answer.
        if (http_ == nullptr) return notePrinterCause(timeoutStatus(), "the print service is not running");
        httpSetTimeout(http_, timeoutSeconds_, onTimeout, this);

        const PrinterStatus ready = checkDestination();
        if (!ready.ok()) {
            dropConnection();
            return ready;
        }

        cups_option_t* options = nullptr;
        int optionCount = 0;
        for (const JobOption& option : textJobOptions)
            optionCount = cupsAddOption(option.name, option.value, optionCount, &options);
        const int job = cupsCreateJob(http_, destination_.c_str(), jobTitle, optionCount, options);
        cupsFreeOptions(optionCount, options);
        if (job == 0) {
            const bool refused = cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
            const PrinterStatus status =
                refused ? notePrinterCause(timeoutStatus(), "not accepting jobs") : failedRequest();
            dropConnection();
            return status;
        }
        if (cupsStartDocument(http_, destination_.c_str(), job, documentName, CUPS_FORMAT_TEXT, 1) !=
            HTTP_STATUS_CONTINUE) {
            const PrinterStatus status = failedRequest();
            dropConnection();
            return status;
        }
        return PrinterStatus{};
    }

    // The queue must exist, run and take jobs; a spooler would otherwise
    // hold the hardcopy silently where the user expects paper.
    PrinterStatus checkDestination() {
        if (queue_.empty()) {
            // The user's or the server's default: lpoptions, LPDEST, PRINTER.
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
        return queryPrinter();
    }

    PrinterStatus queryPrinter() {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", destination_.c_str());
        static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state",
                                             "printer-state-reasons"};
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(wanted)), nullptr, wanted);
        ipp_t* response = cupsDoRequest(http_, request, "/");  // takes the request
        if (response == nullptr) return failedRequest();

        PrinterStatus status;
        const ipp_status_t answer = ippGetStatusCode(response);
        if (answer == IPP_STATUS_ERROR_NOT_FOUND) {
            status = notePrinterCause(timeoutStatus(), "no such queue");  // no such printer: nobody answers
        } else if (answer > IPP_STATUS_OK_CONFLICTING) {
            status = notePrinterCause(ioErrorStatus(), cupsLastErrorString());
        } else {
            status = printerStatus(response);
        }
        ippDelete(response);
        return status;
    }

    static PrinterStatus printerStatus(ipp_t* attributes) {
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
            if (!ippGetBoolean(accepting, 0)) return notePrinterCause(timeoutStatus(), "not accepting jobs");
        }
        return PrinterStatus{};
    }

    void dropConnection() {
        if (http_ != nullptr) httpClose(http_);
        http_ = nullptr;
    }

    std::string queue_;
    double timeoutSeconds_;
    std::string destination_;
    http_t* http_ = nullptr;  // open while a job is being sent
    bool timedOut_ = false;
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

std::unique_ptr<PrinterPort> makeCupsPort(std::string queue, double timeoutSeconds) {
    return std::make_unique<CupsPort>(std::move(queue), timeoutSeconds);
}

}  // namespace kw
