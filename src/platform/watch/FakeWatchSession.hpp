#pragma once
// An in-process watch session for tests. The test sets what the watch side
// looks like, plays the watch's messages, contexts and reachability changes
// into the delegate on the calling thread (standing in for the session's
// thread), and reads what the phone sent.

#include <optional>
#include <vector>

#include "platform/watch/WatchSession.hpp"

namespace platform {

class FakeWatchSession : public WatchSession {
public:
    struct SentMessage {
        PlistDictionary message;
        WatchReplyHandler replyHandler;
        WatchErrorHandler errorHandler;
    };

    bool paired = true;
    bool installed = true;
    bool reachable = true;
    /// When set, updateApplicationContext throws with this text.
    std::optional<std::string> contextRefusal;

    int activationCount = 0;
    std::vector<SentMessage> sentMessages;
    std::optional<PlistDictionary> applicationContext;
    std::vector<PlistDictionary> complicationUserInfos;

    void setDelegate(std::weak_ptr<WatchSessionDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<WatchSessionDelegate> delegate() const { return delegate_.lock(); }
    void activate() override { ++activationCount; }
    bool isPaired() const override { return paired; }
    bool isWatchAppInstalled() const override { return installed; }
    bool isReachable() const override { return reachable; }
    void sendMessage(PlistDictionary message, WatchReplyHandler replyHandler, WatchErrorHandler errorHandler) override {
        sentMessages.push_back({std::move(message), std::move(replyHandler), std::move(errorHandler)});
    }
    void updateApplicationContext(PlistDictionary context) override {
        if (contextRefusal) throw WatchSessionError(*contextRefusal);
        applicationContext = std::move(context);
    }
    void transferCurrentComplicationUserInfo(PlistDictionary userInfo) override {
        complicationUserInfos.push_back(std::move(userInfo));
    }

    // The watch's side.
    void completeActivation() {
        if (auto d = delegate()) d->watchSessionActivationDidComplete(true, "");
    }
    void receiveMessage(PlistDictionary message, WatchReplyHandler reply = {}) {
        if (auto d = delegate()) d->watchSessionDidReceiveMessage(std::move(message), std::move(reply));
    }
    void receiveApplicationContext(PlistDictionary context) {
        if (auto d = delegate()) d->watchSessionDidReceiveApplicationContext(std::move(context));
    }
    void changeReachability(bool now) {
        reachable = now;
        if (auto d = delegate()) d->watchSessionReachabilityDidChange(now);
    }

private:
    std::weak_ptr<WatchSessionDelegate> delegate_;
};

}  // namespace platform
