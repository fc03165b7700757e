#pragma once
// The phone's end of the link to the companion watch. It starts the watch
// session at launch, hands every action the watch sends to the game flow's
// remote player (on the main loop, in the order of arrival) and replies with
// the outcome, forwards every action the remote player runs to the watch
// (as a message while the watch is reachable, else as the application
// context), passes complication data on and answers whether the companion
// program is installed.
//
// What the watch sends is outside input: only actions the watch itself sent
// ("Sender" "Watch") and that decode soundly are applied; anything else is
// answered with {"Error": <why>} and changes nothing. Received messages
// wait in a queue of at most maximumWaitingMessages for the main loop, which
// handles at most messagesPerTurn of them in one turn, so a flood never
// holds it up; a message that finds the queue full is answered with
// {"Error": "Busy"} and dropped, with one console line until the queue has
// emptied again. When the session cannot start, the console says why.

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "game/ConnectivityManagerErrorCode.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "game/QLMWatchLink.hpp"
#include "platform/watch/WatchSession.hpp"

class GeneralPersistence;

class ConnectivityManagerDelegate {
public:
    virtual ~ConnectivityManagerDelegate() = default;
    virtual void connectivityReachabilityDidChange(bool reachable) = 0;
};

class ConnectivityManager : public QLMWatchLink,
                            public platform::WatchSessionDelegate,
                            public std::enable_shared_from_this<ConnectivityManager> {
public:
    using ErrorCode = ConnectivityManagerErrorCode;
    /// The reply keys between the two ends.
    enum class Reply { AppliedAction, ErrorText };

    /// The manager the program's root installed (on the local socket
    /// session); empty when none is. The root also installs it as the
    /// process's watch link.
    static std::shared_ptr<ConnectivityManager> shared();
    /// Makes `manager` the one shared() returns (empty takes it out).
    static void install(std::shared_ptr<ConnectivityManager> manager);
    /// A manager on the session provider that reads and keeps the chosen
    /// language in `persistence`. Not installed.
    static std::shared_ptr<ConnectivityManager> create(platform::WatchSessionProvider provider,
                                                       std::shared_ptr<GeneralPersistence> persistence);

    bool started() const { return started_.load(); }
    std::shared_ptr<QLMRemotePlayer> sharedRemotePlayer() const { return sharedRemotePlayer_.lock(); }
    void setSharedRemotePlayer(std::weak_ptr<QLMRemotePlayer> player) override;
    std::shared_ptr<ConnectivityManagerDelegate> connectivityDelegate() const { return connectivityDelegate_.lock(); }
    void setConnectivityDelegate(std::weak_ptr<ConnectivityManagerDelegate> delegate) {
        connectivityDelegate_ = std::move(delegate);
    }
    bool watchActive() const { return watchActive_.load(); }
    std::shared_ptr<platform::WatchSession> session() const;

    /// Starts and activates the session once; later calls change nothing.
    void startSession();
    bool isReachable() const;
    bool isWatchAppInstalled() override;
    /// Hands the dictionary to the watch complication; nothing without a session.
    void transferComplicationUserInfo(platform::PlistDictionary dictionary);
    static bool watchActiveForSession(const platform::WatchSession& session);

    /// Main loop. Applies one received dictionary and replies through `reply`
    /// (which may be empty) with exactly one entry.
    void handleMessage(const platform::PlistDictionary& message, const platform::WatchReplyHandler& reply);

    /// The watch's part in a remote action: forwards it to the watch and
    /// returns it unchanged; throws ErrorCode or platform::WatchSessionError.
    QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender,
                                        QLMRemoteAction::Phase phase) override;
    void sendActionToWatch(const QLMRemoteAction& action);
    /// The session when it exists, the watch is active and reachable;
    /// throws noSession, watchNotActive or notReachable.
    std::shared_ptr<platform::WatchSession> validatedSession();
    /// A second way to send, falling back to the application context when
    /// the message fails.
    void sendAction(const QLMRemoteAction& action);

    // The session's callbacks (on the session's thread).
    void watchSessionActivationDidComplete(bool activated, const std::string& error) override;
    void watchSessionDidReceiveMessage(platform::PlistDictionary message, platform::WatchReplyHandler reply) override;
    void watchSessionDidReceiveApplicationContext(platform::PlistDictionary context) override;
    void watchSessionReachabilityDidChange(bool reachable) override;

    std::string debugDescription() const;

    static constexpr std::size_t maximumWaitingMessages = 64;
    static constexpr std::size_t messagesPerTurn = 8;
    /// Received messages not yet handled on the main loop.
    std::size_t waitingMessageCount() const;

private:
    ConnectivityManager(platform::WatchSessionProvider provider, std::shared_ptr<GeneralPersistence> persistence)
        : provider_(std::move(provider)), persistence_(std::move(persistence)) {}
    /// The action's message, in the chosen language.
    platform::PlistDictionary message(const QLMRemoteAction& action) const;
    /// The session, started first when it is not yet; empty when none can be.
    std::shared_ptr<platform::WatchSession> startedSession();
    void reevaluateWatchActive();
    void postToMain(platform::PlistDictionary message, platform::WatchReplyHandler reply);
    /// Main loop: handles the next few waiting messages.
    void handleWaitingMessages();

    platform::WatchSessionProvider provider_;
    const std::shared_ptr<GeneralPersistence> persistence_;
    mutable std::mutex sessionMutex_;
    std::atomic<bool> started_{false};
    std::weak_ptr<QLMRemotePlayer> sharedRemotePlayer_;
    std::weak_ptr<ConnectivityManagerDelegate> connectivityDelegate_;
    std::atomic<bool> watchActive_{false};
    std::shared_ptr<platform::WatchSession> session_;

    mutable std::mutex inboxMutex_;
    std::deque<std::pair<platform::PlistDictionary, platform::WatchReplyHandler>> inbox_;
    bool drainPosted_ = false;
    bool droppingReported_ = false;
};
