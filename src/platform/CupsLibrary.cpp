// SPDX-License-Identifier: MIT
// The spooler library's functions as the program's own: each forwards to
// the library, opened and looked up once, on the first call. The
// prototypes are the library header's, so a stub that does not match its
// declaration does not compile, and the port's code is written as if it
// linked the library directly.

#include "platform/CupsLibrary.h"

#include "printer/PrinterFaultLog.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <type_traits>

// The library is opened at run time, so the link records nothing of it: this
// note, in the ELF dlopen metadata form of freedesktop.org, tells packaging
// tools what the program may open, for what, and how much it needs it (the
// package recommends it: files and devices print without it).
#define KW_DLOPEN_METADATA                                                                \
    R"([{"feature":"printing","description":"hardcopy to a print queue of the spooler",)" \
    R"("priority":"recommended","soname":["libcups.so.2"]}])"
// The soname is spelled twice, in the macro's JSON text and in spoolerLibraryName, because a
// string literal cannot take in a constexpr pointer. Changing one without the other stops the
// build here rather than leaving packagers a note about a library the program does not open.
static_assert(std::string_view(KW_DLOPEN_METADATA).find(kw::spoolerLibraryName) != std::string_view::npos,
              "the note names the library the program opens");

namespace {
// The layout of an ELF note: three 32-bit words, then the name and the description, each starting
// on a 4-byte boundary. The sizes count the terminating zeros, so "FDO" gives 4 and fills its
// field without padding. Reordering the members or changing their widths would make the note
// unreadable to tools that walk the section.
struct DlopenNote {
    std::uint32_t nameSize, descriptionSize, type;
    char name[4];
    alignas(4) char description[sizeof(KW_DLOPEN_METADATA)];
};
// retain: kept by a link that drops unreferenced sections.
[[gnu::used, gnu::retain, gnu::section(".note.dlopen")]] alignas(4) const DlopenNote dlopenNote = {
    4, sizeof(KW_DLOPEN_METADATA), 0x407c0c0a, "FDO", KW_DLOPEN_METADATA};
}  // namespace

// Every function of the library the program calls, in one table: return
// type, name, parameters, arguments.
// clang-format off
#define KW_SPOOLER_FUNCTIONS(X)                                                                            \
    X(http_status_t, cupsWriteRequestData, (http_t * http, const char* buffer, size_t length),            \
      (http, buffer, length))                                                                              \
    X(ipp_status_t, cupsFinishDocument, (http_t * http, const char* name), (http, name))                  \
    X(http_status_t, cupsStartDocument,                                                                    \
      (http_t * http, const char* name, int job_id, const char* docname, const char* format,              \
       int last_document),                                                                                 \
      (http, name, job_id, docname, format, last_document))                                                \
    X(int, cupsCreateJob,                                                                                  \
      (http_t * http, const char* name, const char* title, int num_options, cups_option_t* options),      \
      (http, name, title, num_options, options))                                                           \
    X(ipp_status_t, cupsCancelJob2, (http_t * http, const char* name, int job_id, int purge),             \
      (http, name, job_id, purge))                                                                         \
    X(int, cupsGetJobs2, (http_t * http, cups_job_t * *jobs, const char* name, int myjobs, int whichjobs), \
      (http, jobs, name, myjobs, whichjobs))                                                               \
    X(void, cupsFreeJobs, (int num_jobs, cups_job_t* jobs), (num_jobs, jobs))                              \
    X(void, cupsSetPasswordCB2, (cups_password_cb2_t cb, void* user_data), (cb, user_data))                \
    X(const char*, cupsServer, (void), ())                                                                 \
    X(void, cupsSetServer, (const char* server), (server))                                                 \
    X(const char*, cupsUser, (void), ())                                                                   \
    X(void, cupsSetUser, (const char* user), (user))                                                       \
    X(http_encryption_t, cupsEncryption, (void), ())                                                       \
    X(ipp_status_t, cupsLastError, (void), ())                                                             \
    X(const char*, cupsLastErrorString, (void), ())                                                        \
    X(cups_dest_t*, cupsGetNamedDest, (http_t * http, const char* name, const char* instance),            \
      (http, name, instance))                                                                              \
    X(cups_dest_t*, cupsGetDest,                                                                           \
      (const char* name, const char* instance, int num_dests, cups_dest_t* dests),                         \
      (name, instance, num_dests, dests))                                                                  \
    X(int, cupsGetDests2, (http_t * http, cups_dest_t * *dests), (http, dests))                            \
    X(void, cupsFreeDests, (int num_dests, cups_dest_t* dests), (num_dests, dests))                        \
    X(int, cupsAddOption, (const char* name, const char* value, int num_options, cups_option_t** options), \
      (name, value, num_options, options))                                                                 \
    X(const char*, cupsGetOption, (const char* name, int num_options, cups_option_t* options),            \
      (name, num_options, options))                                                                        \
    X(void, cupsFreeOptions, (int num_options, cups_option_t* options), (num_options, options))            \
    X(ipp_t*, cupsDoRequest, (http_t * http, ipp_t * request, const char* resource),                      \
      (http, request, resource))                                                                           \
    X(http_t*, httpConnect2,                                                                               \
      (const char* host, int port, http_addrlist_t* addrlist, int family, http_encryption_t encryption,    \
       int blocking, int msec, int* cancel),                                                               \
      (host, port, addrlist, family, encryption, blocking, msec, cancel))                                  \
    X(void, httpSetTimeout, (http_t * http, double timeout, http_timeout_cb_t cb, void* user_data),       \
      (http, timeout, cb, user_data))                                                                      \
    X(void, httpClose, (http_t * http), (http))                                                            \
    X(int, httpGetFd, (http_t * http), (http))                                                             \
    X(http_uri_status_t, httpAssembleURI,                                                                  \
      (http_uri_coding_t encoding, char* uri, int urilen, const char* scheme, const char* username,        \
       const char* host, int port, const char* resource),                                                  \
      (encoding, uri, urilen, scheme, username, host, port, resource))                                     \
    X(void, cupsEncodeOptions2, (ipp_t * ipp, int num_options, cups_option_t* options, ipp_tag_t group_tag), (ipp, num_options, options, group_tag)) \
    X(ipp_t*, cupsGetResponse, (http_t * http, const char* resource), (http, resource))                     \
    X(void, httpClearFields, (http_t * http), (http))                                                       \
    X(void, httpFlush, (http_t * http), (http))                                                             \
    X(const char*, httpGetField, (http_t * http, http_field_t field), (http, field))                        \
    X(void, httpSetField, (http_t * http, http_field_t field, const char* value), (http, field, value))     \
    X(void, httpSetLength, (http_t * http, size_t length), (http, length))                                  \
    X(int, httpPost, (http_t * http, const char* uri), (http, uri))                                         \
    X(http_state_t, httpGetState, (http_t * http), (http))                                                  \
    X(int, httpReconnect2, (http_t * http, int msec, int* cancel), (http, msec, cancel))                    \
    X(size_t, ippLength, (ipp_t * ipp), (ipp))                                                              \
    X(int, ippSetState, (ipp_t * ipp, ipp_state_t state), (ipp, state))                                     \
    X(ipp_state_t, ippWrite, (http_t * http, ipp_t * ipp), (http, ipp))                                     \
    X(int, ippPort, (void), ())                                                                            \
    X(ipp_t*, ippNewRequest, (ipp_op_t op), (op))                                                          \
    X(void, ippDelete, (ipp_t * ipp), (ipp))                                                               \
    X(ipp_attribute_t*, ippAddString,                                                                      \
      (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, const char* language,         \
       const char* value),                                                                                 \
      (ipp, group, value_tag, name, language, value))                                                      \
    X(ipp_attribute_t*, ippAddStrings,                                                                     \
      (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int num_values,               \
       const char* language, const char* const* values),                                                   \
      (ipp, group, value_tag, name, num_values, language, values))                                         \
    X(ipp_attribute_t*, ippAddInteger,                                                                     \
      (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int value),                   \
      (ipp, group, value_tag, name, value))                                                                \
    X(ipp_attribute_t*, ippAddBoolean, (ipp_t * ipp, ipp_tag_t group, const char* name, char value),      \
      (ipp, group, name, value))                                                                           \
    X(ipp_status_t, ippGetStatusCode, (ipp_t * ipp), (ipp))                                                \
    X(ipp_attribute_t*, ippFindAttribute, (ipp_t * ipp, const char* name, ipp_tag_t value_tag),           \
      (ipp, name, value_tag))                                                                              \
    X(ipp_attribute_t*, ippFindNextAttribute, (ipp_t * ipp, const char* name, ipp_tag_t value_tag),       \
      (ipp, name, value_tag))                                                                              \
    X(ipp_attribute_t*, ippFirstAttribute, (ipp_t * ipp), (ipp))                                           \
    X(ipp_attribute_t*, ippNextAttribute, (ipp_t * ipp), (ipp))                                            \
    X(const char*, ippGetName, (ipp_attribute_t * attr), (attr))                                           \
    X(ipp_tag_t, ippGetValueTag, (ipp_attribute_t * attr), (attr))                                         \
    X(int, ippGetCount, (ipp_attribute_t * attr), (attr))                                                  \
    X(const char*, ippGetString, (ipp_attribute_t * attr, int element, const char** language),            \
      (attr, element, language))                                                                           \
    X(int, ippGetInteger, (ipp_attribute_t * attr, int element), (attr, element))                          \
    X(int, ippGetBoolean, (ipp_attribute_t * attr, int element), (attr, element))
// clang-format on

namespace kw {

namespace {

// One pointer for each row of the table, under the function's own name. The type is taken from the
// header's declaration with decltype, which only names the function and does not call or link it;
// the leading :: is needed because the member hides the global name. The row for cupsUser becomes
// "decltype(&::cupsUser) cupsUser = nullptr;".
struct SpoolerFunctions {
#define KW_SPOOLER_POINTER(result, name, parameters, arguments) decltype(&::name) name = nullptr;
    KW_SPOOLER_FUNCTIONS(KW_SPOOLER_POINTER)
#undef KW_SPOOLER_POINTER
};

// The outcome of one load, in one of two states: handle set, each pointer set and problem empty;
// or handle null, the pointers null and problem holding the cause. The stubs test the handle
// alone, so a change to load must keep the three in step. There is no destructor that closes the
// handle: whoever holds the outcome decides that.
struct LoadedLibrary {
    void* handle = nullptr;  // null when it could not be loaded
    SpoolerFunctions functions;
    std::string problem;
};

// Opens the library, then fills the pointers row by row. Either failure comes back as a cause in
// problem with nothing left open; on success the caller owns the open handle. Each call makes an
// attempt of its own: remembering the first outcome is left to library().
LoadedLibrary load(const char* fileName) {
    LoadedLibrary library;
    // RTLD_NOW binds the library's own undefined symbols at once, so one that lacks a dependency's
    // function fails here, where a cause can be given, and not in the middle of a hardcopy.
    // RTLD_LOCAL keeps its names out of the lookups of libraries loaded later.
    void* handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read straight away, since a later dl call may replace the message. dlerror may also
        // return null, and the text below then repeats the file name rather than appending a null
        // pointer.
        const char* cause = ::dlerror();
        library.problem = std::string("the spooler library ") + fileName +
                          " is missing: " + (cause != nullptr ? cause : fileName);
        return library;
    }
    // A library that is there but too old (or not the spooler's at all) is
    // no missing one: the cause names the first function it lacks.
#define KW_SPOOLER_LOOKUP(result, name, parameters, arguments)                            \
    library.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    if (library.functions.name == nullptr && library.problem.empty())                     \
        library.problem = std::string(fileName) + " has no function " #name;
    // Looking up through the handle searches the library and its dependencies, not the program, so
    // a pointer cannot end up at the stub of the same name and make it call itself. The remaining
    // rows are still tried after a miss, but the test for an empty problem keeps the first:
    // without cupsUser and ippPort, the cause names cupsUser, which stands earlier in the table.
    KW_SPOOLER_FUNCTIONS(KW_SPOOLER_LOOKUP)
#undef KW_SPOOLER_LOOKUP
    if (!library.problem.empty()) {
        ::dlclose(handle);
        // The functions found before the miss point into a library that has just been closed;
        // clearing them leaves no pointer that could be called by mistake.
        library.functions = SpoolerFunctions{};
        return library;
    }
    // Set only after the whole table has resolved, which is what lets a stub call its pointer
    // without testing it for null.
    library.handle = handle;  // kept open until the program ends
    return library;
}

// Tells whether a load has been started, so that a question about the library can be answered
// without opening it. It is atomic because it is read outside the guard that protects the static
// in library().
std::atomic<bool> loadTried{false};

// The local static makes the first call do the loading, and callers on other threads wait until it
// is done. A failure is kept just like a success: a library installed while the program runs is
// not noticed until the next start.
const LoadedLibrary& library() {
    static const LoadedLibrary loaded = [] {
        // Raised before the load begins, not after it. A thread that sees it raised and goes on to
        // library() waits for that same load and gets its finished outcome.
        loadTried = true;
        return load(spoolerLibraryName);
    }();
    return loaded;
}

// What a stub answers without the library: nothing, as a spooler that
// cannot be reached gives nothing (no connection, no job, no answer).
template <class Result>
Result unanswered() {
    // Value-initialised: a null pointer, or 0 for a number or an enumeration; a void function just
    // returns. As 0 is IPP_STATUS_OK for ipp_status_t, a status from a stub does not reveal a
    // missing library; SpoolerLibraryCheck does, before the port is reached.
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// Stands in front of the real port and owns it. The first characters sent trigger the load; when
// it succeeds, calls pass straight through, and when it fails, the wrapped port gets no characters
// and the caller gets a status with the load's cause. Ending a job or asking about gathered rows
// does not trigger a load.
class SpoolerLibraryCheck final : public PrinterPort {
   public:
    // Takes over the port, which must not be null, since the methods use it unchecked. Nothing is
    // loaded here, so a port can be made for a run that never prints.
    explicit SpoolerLibraryCheck(std::unique_ptr<PrinterPort> port) : port_(std::move(port)) {}

    // The length is tested first, so an empty send goes on to the port without opening the
    // library. On failure 0 characters are reported as accepted.
    PortResult send(const char* data, std::size_t length) override {
        if (length != 0 && !spoolerLibraryLoaded()) return PortResult{0, notAnswering()};
        return port_->send(data, length);
    }
    // Without the library, counts the leading empty pieces as taken and stops at the first that
    // holds characters. Lengths 0, 0, 5 give wholePieces 2 and a printer that does not answer.
    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override {
        if (!spoolerLibraryLoaded()) {
            GatheredResult result;
            // Empty pieces cost nothing and are taken, as by the port.
            while (result.wholePieces < count && pieces[result.wholePieces].length == 0) ++result.wholePieces;
            // When all the pieces were empty, wholePieces has reached count and the status stays
            // as it was made: nothing had to be printed, so nothing failed.
            if (result.wholePieces < count) result.status = notAnswering();
            return result;
        }
        return port_->sendPieces(pieces, count);
    }
    // loadTried must be tested first: spoolerLibraryLoaded would otherwise open the library just
    // to end a job that was never begun. If the load failed, no character reached the port, so
    // there is no job to end, and the fault was already given by the send.
    PrinterStatus endJob() override {
        if (loadTried && spoolerLibraryLoaded()) return port_->endJob();
        return {};
    }
    // False until the library has been loaded, whatever the port would say, so the answer can turn
    // from false to true after the first send.
    bool takesGatheredRows() const override {
        return loadTried && spoolerLibraryLoaded() && port_->takesGatheredRows();
    }

   private:
    // No library, no spooler: the printer does not answer, and the cause
    // says why.
    static PrinterStatus notAnswering() { return notePrinterCause(timeoutStatus(), library().problem); }

    std::unique_ptr<PrinterPort> port_;
};

}  // namespace

// Not a plain query: the first call opens the library. Code that must not cause that tests
// loadTried beforehand.
bool spoolerLibraryLoaded() { return library().handle != nullptr; }

// Unlike spoolerLibraryLoaded, this never starts a load; before the first attempt the answer is
// empty, the same as after a successful one.
std::string spoolerLibraryProblem() { return loadTried ? library().problem : std::string(); }

std::string spoolerLibraryProblemFor(const char* fileName) {
    // A separate outcome that bypasses library() and leaves loadTried alone, so a trial with
    // another file name neither replaces nor triggers the program's own load.
    LoadedLibrary tried = load(fileName);
    // The program's own copy may hold the same library open; this closes
    // only what this call opened.
    if (tried.handle != nullptr) ::dlclose(tried.handle);
    // Only the text leaves this function: after the dlclose the pointers in tried must not be
    // called.
    return tried.problem;
}

// Ownership passes to the wrapper, and destroying it destroys the port. Wrapping opens nothing.
std::unique_ptr<PrinterPort> needingSpoolerLibrary(std::unique_ptr<PrinterPort> port) {
    return std::make_unique<SpoolerLibraryCheck>(std::move(port));
}

}  // namespace kw

// Defines a global C function with the library's name, so the linker binds the port's calls to it.
// The row for ippPort becomes a function that fetches the loaded library, returns 0 if there is
// none, and otherwise returns library.functions.ippPort(). The parameters and arguments of a row
// carry their own parentheses, which is why none appear around them here.
#define KW_SPOOLER_STUB(result, name, parameters, arguments)            \
    extern "C" result name parameters {                                 \
        const kw::LoadedLibrary& library = kw::library();               \
        if (library.handle == nullptr) return kw::unanswered<result>(); \
        return library.functions.name arguments;                        \
    }
// The same table yields the pointers, the lookups and these definitions, so one new row is enough
// for another function. A call to a function without a row compiles against the library's header
// but finds no definition when the program is linked.
KW_SPOOLER_FUNCTIONS(KW_SPOOLER_STUB)
#undef KW_SPOOLER_STUB

// The one call with a format: the resource is formatted here and the
// library assembles the address.
extern "C" http_uri_status_t httpAssembleURIf(http_uri_coding_t encoding, char* uri, int urilen,
                                              const char* scheme, const char* username, const char* host,
                                              int port, const char* resourcef, ...) {
    // Where there is room for it, the result is made an empty string before the error is returned,
    // so a caller that ignores the status, as printerUri in the port does, reads no uninitialised
    // characters.
    if (uri == nullptr || urilen < 1 || resourcef == nullptr) {
        if (uri != nullptr && urilen > 0) *uri = '\0';
        return HTTP_URI_STATUS_BAD_ARGUMENTS;
    }
    char resource[HTTP_MAX_URI];
    va_list arguments;
    va_start(arguments, resourcef);
    const int length = std::vsnprintf(resource, sizeof resource, resourcef, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text needs without its terminator, so a length equal
    // to the buffer's size already means the last character was cut. A shortened resource would
    // name another queue, so it is refused; uri has room for the zero because urilen was checked
    // above.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof resource) {
        *uri = '\0';
        return HTTP_URI_STATUS_OVERFLOW;
    }
    // Encoding comes after formatting, so characters from the arguments are encoded too: with
    // HTTP_URI_CODING_ALL a queue named "a b" is formatted as "/printers/a b" and ends up as
    // "/printers/a%20b". The call goes through the stub of that name.
    return httpAssembleURI(encoding, uri, urilen, scheme, username, host, port, resource);
}
