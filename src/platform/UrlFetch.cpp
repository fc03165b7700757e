#include "platform/UrlFetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string body;
    std::size_t limit = 0;
    bool overflowed = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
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
    if (!hasHttpScheme(url) || url.find('\0') != std::string::npos)
        return failure(UrlFetchResult::Status::invalidUrl, "not an http or https URL: " + url);

    initialiseCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return failure(UrlFetchResult::Status::transferError, "could not start a transfer");

    Sink sink;
    sink.limit = options.maxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headers, &curl_slist_free_all);

    const long timeoutMs = std::lround(std::max(options.timeoutSeconds, 0.001) * 1000.0);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = curl_easy_perform(h);
    UrlFetchResult result;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);

    if (code != CURLE_OK) {
        const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
        if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED)
            result.status = UrlFetchResult::Status::tooLarge;
        else if (code == CURLE_OPERATION_TIMEDOUT)
            result.status = UrlFetchResult::Status::timedOut;
        else
            result.status = UrlFetchResult::Status::transferError;
        result.errorDescription = detail;
        return result;
    }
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
    std::thread([url, options, deliver = std::move(deliver), completion = std::move(completion)]() mutable {
        auto result = std::make_shared<UrlFetchResult>(perform(url, options));
        deliver([completion = std::move(completion), result]() mutable { completion(std::move(*result)); });
    }).detach();
}

}  // namespace platform
