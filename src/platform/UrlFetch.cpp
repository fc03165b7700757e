/*
 * Fetches one http or https URL through libcurl, which is loaded on first use, and reports a
 * status instead of throwing. `perform` checks the scheme, sets up a transfer that stays on http
 * and https across redirects, caps its body size and its time, and maps libcurl's outcome to
 * tooLarge, timedOut, transferError, httpError or ok. `start` runs `perform` on a detached thread
 * and hands the completion to `deliver`, which decides where it runs. Every call shares the one
 * loaded function table, which is never freed.
 */
#include "platform/UrlFetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "platform/SharedLibrary.hpp"

namespace platform {

namespace {

// libcurl, loaded when the first fetch needs it: linked into the program,
// it and the libraries it brings (TLS, Kerberos, LDAP, ...) would be loaded
// and relocated at every start, for a fetch most runs never make.
struct Curl {
    // Each pointer has the exact type of the libcurl function it is bound to, so calls through it
    // are checked against curl's own header.
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    std::string error;  // why it cannot be used
};

const Curl& curlLibrary() {
    // Never destroyed: the engines and threads that use it may outlive
    // the end of main.
    static const Curl& loaded = *new Curl([] {
        Curl curl;
        SharedLibrary library("libcurl.so.4");
        library.bind(curl.global_init, "curl_global_init");
        library.bind(curl.easy_init, "curl_easy_init");
        library.bind(curl.easy_cleanup, "curl_easy_cleanup");
        library.bind(curl.easy_setopt, "curl_easy_setopt");
        library.bind(curl.easy_perform, "curl_easy_perform");
        library.bind(curl.easy_getinfo, "curl_easy_getinfo");
        library.bind(curl.easy_strerror, "curl_easy_strerror");
        library.bind(curl.slist_append, "curl_slist_append");
        library.bind(curl.slist_free_all, "curl_slist_free_all");
        curl.error = library.error();
        // Global initialisation runs once, inside the static's initialiser, and only when every
        // function was found; otherwise `error` makes each fetch fail with that text.
        if (curl.error.empty()) curl.global_init(CURL_GLOBAL_DEFAULT);
        return curl;
    }());
    return loaded;
}

// Collects the body; `overflowed` records that the size limit, not the network, ended the
// transfer.
struct Sink {
    std::string body;
    std::size_t limit = 0;
    bool overflowed = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // With a limit of 100 and 90 bytes held, a 20-byte chunk gives 110 > 100, so none of the chunk
    // is kept and the fetch reports tooLarge.
    if (sink->body.size() + bytes > sink->limit) {
        sink->overflowed = true;
        return 0;  // makes libcurl stop with a write error
    }
    sink->body.append(data, bytes);
    return bytes;
}

bool hasHttpScheme(const std::string& url) {
    auto startsWithNoCase = [&](const char* prefix) {
        std::size_t i = 0;
        for (; prefix[i] != '\0'; ++i) {
            if (i >= url.size()) return false;
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

UrlFetchResult failure(UrlFetchResult::Status status, std::string description) {
    UrlFetchResult result;
    result.status = status;
    result.errorDescription = std::move(description);
    return result;
}

}  // namespace

UrlFetchResult UrlFetch::perform(const std::string& url, const UrlFetchOptions& options) {
    // A NUL inside the URL would cut it short once it is passed on as c_str(), so such a URL is
    // refused.
    if (!hasHttpScheme(url) || url.find('\0') != std::string::npos)
        return failure(UrlFetchResult::Status::invalidUrl, "not an http or https URL: " + url);

    const Curl& library = curlLibrary();
    if (!library.error.empty()) return failure(UrlFetchResult::Status::transferError, library.error);
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(library.easy_init(), library.easy_cleanup);
    if (!curl) return failure(UrlFetchResult::Status::transferError, "could not start a transfer");

    Sink sink;
    sink.limit = options.maxBodyBytes;
    // libcurl writes its own readable message here on failure; an empty buffer falls back to
    // curl_easy_strerror below.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_slist* headers = nullptr;
    headers = library.slist_append(headers, "Cache-Control: no-cache");
    headers = library.slist_append(headers, "Pragma: no-cache");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headers, library.slist_free_all);

    // A zero or negative timeout becomes 1 ms; 2.5 seconds becomes 2500 ms.
    const long timeoutMs = std::lround(std::max(options.timeoutSeconds, 0.001) * 1000.0);
    CURL* h = curl.get();
    library.easy_setopt(h, CURLOPT_URL, url.c_str());
    // Both the first request and every redirect are limited to http and https.
    library.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    library.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    library.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    library.easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
    library.easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Keeps libcurl from using signals for its timeouts, as transfers run on background threads.
    library.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    library.easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    library.easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // Refuses a body whose announced size is over the limit before any of it is read; writeBody
    // catches bodies sent without a size.
    library.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    library.easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    library.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    library.easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = library.easy_perform(h);
    UrlFetchResult result;
    // Read even after a failure; curl reports 0 when no response was received.
    library.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);

    if (code != CURLE_OK) {
        const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : library.easy_strerror(code);
        // Overflow is checked before the code, because a stop forced by writeBody comes back as a
        // write error, not a size error.
        if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED)
            result.status = UrlFetchResult::Status::tooLarge;
        else if (code == CURLE_OPERATION_TIMEDOUT)
            result.status = UrlFetchResult::Status::timedOut;
        else
            result.status = UrlFetchResult::Status::transferError;
        result.errorDescription = detail;
        return result;
    }
    // A finished transfer whose status is outside 200–299, such as 404, fails as httpError and
    // carries no body.
    if (result.httpStatus < 200 || result.httpStatus > 299) {
        result.status = UrlFetchResult::Status::httpError;
        result.errorDescription = "HTTP status " + std::to_string(result.httpStatus);
        return result;
    }
    result.status = UrlFetchResult::Status::ok;
    result.body = std::move(sink.body);
    return result;
}

void UrlFetch::start(const std::string& url, const UrlFetchOptions& options, Deliver deliver,
                     Completion completion) {
    // The URL and options are copied into the thread, so the caller's may go away at once; the
    // thread is detached, so nothing waits for it or cancels it.
    std::thread([url, options, deliver = std::move(deliver), completion = std::move(completion)]() mutable {
        // The delivered closure holds only a pointer to the result and moves the result out once,
        // when completion runs.
        auto result = std::make_shared<UrlFetchResult>(perform(url, options));
        deliver([completion = std::move(completion), result]() mutable { completion(std::move(*result)); });
    }).detach();
}

}  // namespace platform
