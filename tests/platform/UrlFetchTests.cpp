/*
 * Tests the URL fetcher against a local HTTP server whose routes answer with a fixed status, body,
 * extra headers or silence. The blocking perform call must turn each answer into one result
 * status, HTTP code and body. A server that has already shut down checks refused connections. The
 * asynchronous start call must hand its completion to the given deliverer rather than run it on
 * its worker thread.
 */
#include "platform/UrlFetch.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "support/LocalHttpServer.hpp"

namespace {

using Status = platform::UrlFetchResult::Status;
using qlmtest::LocalHttpServer;

TEST(UrlFetch, AnswersAreCheckedForStatusSchemeSizeAndTime) {
    LocalHttpServer server;
    server.route("/story", {200, "<tw-storydata/>", {}, false});
    server.route("/empty", {200, "", {}, false});
    server.route("/missing", {404, "no such story", {}, false});
    server.route("/broken", {500, "oops", {}, false});
    server.route("/moved", {302, "", {"Location: /story"}, false});
    server.route("/to-file", {302, "", {"Location: file:///etc/passwd"}, false});
    server.route("/to-ftp", {301, "", {"Location: ftp://127.0.0.1/x"}, false});
    server.route("/big", {200, std::string(2048, 'x'), {}, false});
    server.route("/silent", {200, "", {}, true});

    platform::UrlFetchOptions options;
    // With a 0.3-second limit and a 1024-byte cap, the 2048-byte /big body must come back as
    // tooLarge with an empty body, and the silent route must time out with httpStatus 0.
    options.timeoutSeconds = 0.3;
    options.maxBodyBytes = 1024;

    struct Case {
        std::string url;
        Status status;
        long httpStatus;
        std::string body;
    };
    // Only redirects to http are expected to be followed: /moved ends at /story with 200, while
    // hops to file: or ftp: stop as transferError and keep the redirect's own 302 or 301.
    // Non-http, relative or empty URLs fail as invalidUrl, so httpStatus stays 0.
    const Case cases[] = {
        {server.url("/story"), Status::ok, 200, "<tw-storydata/>"},
        {server.url("/empty"), Status::ok, 200, ""},
        {server.url("/missing"), Status::httpError, 404, ""},
        {server.url("/broken"), Status::httpError, 500, ""},
        {server.url("/moved"), Status::ok, 200, "<tw-storydata/>"},
        {server.url("/to-file"), Status::transferError, 302, ""},
        {server.url("/to-ftp"), Status::transferError, 301, ""},
        {server.url("/big"), Status::tooLarge, 200, ""},
        {server.url("/silent"), Status::timedOut, 0, ""},
        {"file:///etc/passwd", Status::invalidUrl, 0, ""},
        {"story.html", Status::invalidUrl, 0, ""},
        {"", Status::invalidUrl, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto result = platform::UrlFetch::perform(c.url, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.httpStatus, c.httpStatus);
        EXPECT_EQ(result.body, c.body);
        EXPECT_EQ(result.succeeded(), result.errorDescription.empty());
    }
}

TEST(UrlFetch, RefusedConnectionIsATransferError) {
    std::string url;
    {
        LocalHttpServer server;
        url = server.url("/story");
    }
    const auto result = platform::UrlFetch::perform(url);
    EXPECT_EQ(result.status, Status::transferError);
    EXPECT_FALSE(result.errorDescription.empty());
}

TEST(UrlFetch, StartHandsTheCompletionToTheDelivererInsteadOfRunningItOnTheWorker) {
    LocalHttpServer server;
    server.route("/story", {200, "hello", {}, false});

    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> queue;
    auto deliver = [&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(task));
        posted.notify_one();
    };

    int calls = 0;
    platform::UrlFetchResult received;
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    platform::UrlFetch::start(server.url("/story"), {}, deliver, [&](platform::UrlFetchResult result) {
        ++calls;
        received = std::move(result);
        ranOn = std::this_thread::get_id();
    });

    std::unique_lock lock(mutex);
    // Waits up to ten seconds for the queued completion; calls still being 0 at that point shows
    // the worker did not run the callback itself.
    ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(10), [&] { return !queue.empty(); }));
    EXPECT_EQ(calls, 0);
    auto task = std::move(queue.front());
    queue.pop_front();
    lock.unlock();
    task();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, caller);
    EXPECT_TRUE(received.succeeded());
    EXPECT_EQ(received.body, "hello");
    EXPECT_EQ(server.requestCount("/story"), 1);
}

}  // namespace
