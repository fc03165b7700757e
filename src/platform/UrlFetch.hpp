#pragma once
// Fetching a document over HTTP(S) with libcurl.
//
// `UrlFetch::perform` blocks the calling thread; `UrlFetch::start` runs the
// same transfer on a worker thread and hands the result to `deliver`, which
// is meant to post it to the main run loop, so the completion never runs on
// the worker. Only http and https are fetched, also after a redirect; the
// body is limited in size, and the transfer in time.

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

struct UrlFetchResult {
    enum class Status {
        ok,             ///< a 2xx answer; `body` holds it
        invalidUrl,     ///< the text is not an http(s) URL
        transferError,  ///< no answer: refused, reset, bad redirect, ...
        timedOut,       ///< no complete answer within the time-out
        httpError,      ///< an answer outside 2xx; `httpStatus` says which
        tooLarge,       ///< the body passed the size limit
    };

    Status status = Status::transferError;
    long httpStatus = 0;
    std::string body;
    /// A readable description of a failure; empty on success.
    std::string errorDescription;

    bool succeeded() const { return status == Status::ok; }
};

struct UrlFetchOptions {
    double timeoutSeconds = 5.0;
    std::size_t maxBodyBytes = std::size_t{32} * 1024 * 1024;
    long maxRedirects = 5;
};

class UrlFetch {
public:
    using Completion = std::function<void(UrlFetchResult)>;
    /// Takes a task from the worker and runs it where the caller wants the
    /// completion to run (normally: posts it to the main run loop).
    using Deliver = std::function<void(std::function<void()>)>;

    UrlFetch() = delete;

    /// Fetches the URL on the calling thread. Always reloads: no cached
    /// answer is accepted.
    static UrlFetchResult perform(const std::string& url, const UrlFetchOptions& options = {});

    /// Fetches on a new worker thread and returns at once; when the transfer
    /// ends, the completion, bound to the result, is handed to `deliver`.
    static void start(const std::string& url, const UrlFetchOptions& options, Deliver deliver,
                      Completion completion);
};

}  // namespace platform
