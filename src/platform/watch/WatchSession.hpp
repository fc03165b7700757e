#pragma once
// The session with the companion watch: whether one can be paired at all,
// whether the watch is paired, has the companion program and is reachable
// now; messages with a reply or an error, the latest application context
// and the complication's user info. Every payload is a string-keyed
// property-list dictionary.
//
// The delegate's callbacks arrive on the session's own serial background
// thread, never on the main loop.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/PlistValue.hpp"

namespace platform {

using WatchReplyHandler = std::function<void(PlistDictionary)>;
using WatchErrorHandler = std::function<void(std::string)>;

class WatchSessionDelegate {
public:
    virtual ~WatchSessionDelegate() = default;
    virtual void watchSessionActivationDidComplete(bool activated, const std::string& error) = 0;
    /// `reply` is empty when the watch asked for none; otherwise it may be
    /// called once, from any thread.
    virtual void watchSessionDidReceiveMessage(PlistDictionary message, WatchReplyHandler reply) = 0;
    virtual void watchSessionDidReceiveApplicationContext(PlistDictionary context) = 0;
    virtual void watchSessionReachabilityDidChange(bool reachable) = 0;
};

/// A refused application context.
class WatchSessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WatchSession {
public:
    virtual ~WatchSession() = default;
    /// Held weakly; set before activate.
    virtual void setDelegate(std::weak_ptr<WatchSessionDelegate> delegate) = 0;
    virtual void activate() = 0;
    virtual bool isPaired() const = 0;
    virtual bool isWatchAppInstalled() const = 0;
    virtual bool isReachable() const = 0;
    /// Exactly one of the handlers is called, later and on any thread.
    virtual void sendMessage(PlistDictionary message, WatchReplyHandler replyHandler,
                             WatchErrorHandler errorHandler) = 0;
    /// Replaces the context waiting for the watch; throws WatchSessionError
    /// when it cannot be taken.
    virtual void updateApplicationContext(PlistDictionary context) = 0;
    virtual void transferCurrentComplicationUserInfo(PlistDictionary userInfo) = 0;
};

/// Where the watch session comes from.
struct WatchSessionProvider {
    std::function<bool()> isSupported;
    /// The one default session; may be empty.
    std::function<std::shared_ptr<WatchSession>()> defaultSession;
};

/// The program's provider: the local socket session (see
/// SocketWatchSession.hpp), supported when the user's runtime folder exists.
WatchSessionProvider socketWatchSessionProvider();

}  // namespace platform
