/*
 * Implements the phone side of the watch link. A process-wide slot holds the installed manager,
 * and the session is started lazily, once, under sessionMutex_. Outgoing actions become messages
 * in the persisted language: they go by sendMessage while the watch is reachable, else by
 * updateApplicationContext. Incoming dictionaries arrive on the session's thread and are queued in
 * inbox_ under inboxMutex_. The main run loop drains them in batches of messagesPerTurn, and each
 * must pass the sender and decoding checks before the remote player applies it.
 */
#include "watch/ConnectivityManager.hpp"

#include <string>
#include <vector>

#include "game/ComplicationEntry.hpp"
#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ServiceSlot.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "utilities/BKFRawEnum.hpp"

namespace {

using platform::PlistDictionary;

// Whole seconds since 1970 as decimal text, for the complication debug line.
std::string dateText(platform::Date date) { return std::to_string(date.secondsSince1970); }

// Shows each key with its string value, and any non-string value as an ellipsis: {a: "x", b: 5}
// gives "{a: x, b: …}". The size check puts a separator before every entry after the first, since
// text is just "{" (size 1) until one is written.
std::string dictionaryText(const PlistDictionary& dictionary) {
    std::string text = "{";
    for (const auto& [key, value] : dictionary) {
        if (text.size() > 1) text += ", ";
        text += key + ": " + (value.string() ? *value.string() : std::string("…"));
    }
    return text + "}";
}

// Answers with the single entry {"Error": why}; an empty handler, as for application contexts,
// gets nothing.
void replyError(const platform::WatchReplyHandler& reply, std::string_view why) {
    if (reply) reply(PlistDictionary{{"Error", platform::PlistValue(std::string(why))}});
}

}  // namespace

namespace {
// Allocated once and never destroyed, so calls made from other static destructors still find the
// slot.
platform::ServiceSlot<ConnectivityManager>& managerSlot() {
    static auto* instance = new platform::ServiceSlot<ConnectivityManager>();
    return *instance;
}
}  // namespace

std::shared_ptr<ConnectivityManager> ConnectivityManager::shared() { return managerSlot().installed(); }

void ConnectivityManager::install(std::shared_ptr<ConnectivityManager> manager) {
    managerSlot().install(std::move(manager));
}

// Uses new because the constructor is private, which std::make_shared cannot reach.
std::shared_ptr<ConnectivityManager> ConnectivityManager::create(platform::WatchSessionProvider provider,
                                                                std::shared_ptr<GeneralPersistence> persistence) {
    return std::shared_ptr<ConnectivityManager>(new ConnectivityManager(std::move(provider), std::move(persistence)));
}

// The language is read from persistence on each call, so a language stored by handleMessage
// applies to every message built after it.
PlistDictionary ConnectivityManager::message(const QLMRemoteAction& action) const {
    return action.dictionary(persistence_->currentLocaleIdentifierString());
}

void ConnectivityManager::setSharedRemotePlayer(std::weak_ptr<QLMRemotePlayer> player) {
    sharedRemotePlayer_ = std::move(player);
}

std::shared_ptr<platform::WatchSession> ConnectivityManager::session() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
}

// The support check, the started_ flag and the session fetch share sessionMutex_, so concurrent
// callers create at most one session. An unsupported provider returns before started_ is set and
// is checked again on the next call. started_ is set even when defaultSession returns nothing, so
// that start is not retried. The delegate and activation are set up outside the lock.
void ConnectivityManager::startSession() {
    std::shared_ptr<platform::WatchSession> session;
    {
        std::lock_guard lock(sessionMutex_);
        if (!provider_.isSupported || !provider_.isSupported()) return;
        if (started_.load()) return;
        started_ = true;
        session_ = provider_.defaultSession ? provider_.defaultSession() : nullptr;
        session = session_;
    }
    if (!session) return;
    session->setDelegate(weak_from_this());
    session->activate();
    // A first value only; it is recomputed when activation completes and on reachability changes.
    watchActive_ = watchActiveForSession(*session);
}

bool ConnectivityManager::isReachable() const {
    const auto current = session();
    return current && current->isReachable();
}

// If startSession declines (unsupported, or already started without a session), the second read is
// empty too.
std::shared_ptr<platform::WatchSession> ConnectivityManager::startedSession() {
    if (auto current = session()) return current;
    startSession();
    return session();
}

// Both installed and paired are required; an unstarted session is started first.
bool ConnectivityManager::isWatchAppInstalled() {
    const auto current = startedSession();
    return current && current->isWatchAppInstalled() && current->isPaired();
}

void ConnectivityManager::transferComplicationUserInfo(platform::PlistDictionary dictionary) {
    if (const auto current = startedSession()) current->transferCurrentComplicationUserInfo(std::move(dictionary));
}

bool ConnectivityManager::watchActiveForSession(const platform::WatchSession& session) {
    return session.isPaired() && session.isWatchAppInstalled();
}

void ConnectivityManager::handleMessage(const PlistDictionary& message, const platform::WatchReplyHandler& reply) {
    const auto player = sharedRemotePlayer();
    // Without a player nothing can be applied, so even a valid message is answered with
    // RemotePlayerMissing.
    if (!player) {
        replyError(reply, "RemotePlayerMissing");
        return;
    }
    // Only the watch speaks on this link; a message that claims another
    // sender is refused rather than taken for one of the phone's own.
    const auto sender = QLMRemoteAction::sender(message);
    if (sender != QLMRemoteAction::Sender::Watch) {
        debugLog({"watch link: refused a message from sender", std::string(rawString(sender))});
        replyError(reply, errorCodeName(ErrorCode::wrongSender));
        return;
    }
    const auto received = QLMRemoteAction::receiveMessage(message);
    if (received.error) {
        debugLog({"watch link: refused a message:", std::string(messageErrorName(*received.error))});
        replyError(reply, messageErrorName(*received.error));
        return;
    }
    // The language is stored before the action is applied, so any outgoing message built while
    // applying it uses that language.
    if (received.language) persistence_->setCurrentLocaleIdentifierString(*received.language);
    const auto description = received.action.description();
    // The description is captured by value. The single reply entry has the key "<description>,
    // error" and holds the error code name, or "nil" on success.
    player->apply(received.action, sender, [reply, description](std::optional<QLMRemoteAction::ErrorCode> error) {
        if (!reply) return;
        reply(PlistDictionary{
            {description + ", error", platform::PlistValue(error ? std::string(errorCodeName(*error)) : "nil")}});
    });
}

// Sender and phase are ignored; any exception from sendActionToWatch reaches the caller.
QLMRemoteAction ConnectivityManager::performRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender,
                                                         QLMRemoteAction::Phase) {
    sendActionToWatch(action);
    return action;
}

void ConnectivityManager::sendActionToWatch(const QLMRemoteAction& action) {
    debugLog({"sendActionToWatch", action.description(), "\n"});
    if (const auto* show = action.as<QLMRemoteAction::PassageShow>()) {
        const auto& snapshot = show->passageData;
        // The debug line reads the fire date of entry index 1, so it needs at least two entries.
        if (ComplicationEntry::entryCount(snapshot) >= 2) {
            debugLog({"⌚️RD", snapshot.referenceDate ? dateText(*snapshot.referenceDate) : "?", "wm",
                      std::to_string(snapshot.waitMinutes),
                      "\nFD:" + dateText(ComplicationEntry(snapshot, 1).fireDate)},
                     {1});
        }
    }
    // The message is made only once there is a watch to send it to.
    std::shared_ptr<platform::WatchSession> session;
    // Only notReachable falls back to the application context; noSession and watchNotActive are
    // rethrown. session() is non-empty there, because notReachable is thrown only after a session
    // was found.
    try {
        session = validatedSession();
    } catch (ErrorCode code) {
        if (code != ErrorCode::notReachable) throw;
        this->session()->updateApplicationContext(message(action));
        return;
    }
    session->sendMessage(
        message(action), [](PlistDictionary reply) { debugLog({"reply", dictionaryText(reply)}); },
        [](std::string error) { debugLog({"error", error}); });
}

// The checks run in this order, so the first failing condition names the error.
std::shared_ptr<platform::WatchSession> ConnectivityManager::validatedSession() {
    const auto current = startedSession();
    if (!current) throw ErrorCode::noSession;
    if (!watchActive()) throw ErrorCode::watchNotActive;
    if (!current->isReachable()) throw ErrorCode::notReachable;
    return current;
}

// Unlike sendActionToWatch, this returns quietly when no session exists or the watch is inactive.
// If a reachable send fails, the error handler retries through the application context. It holds
// only a weak session, so a session already released is skipped, and errors of that retry are
// swallowed.
void ConnectivityManager::sendAction(const QLMRemoteAction& action) {
    const auto current = startedSession();
    if (!current || !watchActive()) return;
    auto message = this->message(action);
    if (current->isReachable()) {
        current->sendMessage(message, {}, [weakSession = std::weak_ptr(current), message](std::string) {
            if (const auto s = weakSession.lock()) {
                try {
                    s->updateApplicationContext(message);
                } catch (const platform::WatchSessionError&) {
                }
            }
        });
    } else {
        // Not reachable: exceptions from this context update reach the caller.
        current->updateApplicationContext(std::move(message));
    }
}

// Leaves watchActive_ unchanged while no session exists.
void ConnectivityManager::reevaluateWatchActive() {
    if (const auto current = session()) watchActive_ = watchActiveForSession(*current);
}

void ConnectivityManager::watchSessionActivationDidComplete(bool activated, const std::string& error) {
    // Pairing and installation are known for certain only once activation
    // has completed.
    reevaluateWatchActive();
    // An empty error text gets a generic line.
    if (!activated) platform::console("watch link: " + (error.empty() ? std::string("the session did not start") : error));
    platform::console(debugDescription());
}

// Only the arrival that finds no drain pending posts one. drainPosted_ stays true until a drain
// finds the inbox empty, so at most one drain is outstanding. When the queue is full, for example
// the 65th waiting message, reply is still intact because it is moved only when queued, and it is
// answered Busy after the lock is released. droppingReported_ limits the console to one line until
// the queue empties.
void ConnectivityManager::postToMain(PlistDictionary message, platform::WatchReplyHandler reply) {
    // Decoding stores the received texts and language, so it happens on the
    // main loop with the rest, in the order of arrival.
    bool dropped = false;
    {
        std::lock_guard lock(inboxMutex_);
        if (inbox_.size() < maximumWaitingMessages) {
            inbox_.emplace_back(std::move(message), std::move(reply));
            if (drainPosted_) return;
            drainPosted_ = true;
        } else {
            if (!droppingReported_)
                platform::console("watch link: " + std::to_string(maximumWaitingMessages) +
                                  " messages from the watch wait for the game; further ones are dropped until they are handled");
            droppingReported_ = true;
            dropped = true;
        }
    }
    if (dropped) {
        replyError(reply, "Busy");
        return;
    }
    platform::RunLoop::main().post([self = shared_from_this()] { self->handleWaitingMessages(); });
}

// Takes up to messagesPerTurn under the lock and handles them without it, so the session thread
// can keep queueing meanwhile. With 20 waiting and none arriving, the turns handle 8, 8 and 4.
void ConnectivityManager::handleWaitingMessages() {
    std::vector<std::pair<PlistDictionary, platform::WatchReplyHandler>> batch;
    {
        std::lock_guard lock(inboxMutex_);
        while (!inbox_.empty() && batch.size() < messagesPerTurn) {
            batch.push_back(std::move(inbox_.front()));
            inbox_.pop_front();
        }
    }
    for (const auto& [message, reply] : batch) handleMessage(message, reply);
    {
        std::lock_guard lock(inboxMutex_);
        // Clearing both flags makes the next arrival post a fresh drain, and a later full queue is
        // reported again.
        if (inbox_.empty()) {
            drainPosted_ = false;
            droppingReported_ = false;
            return;
        }
    }
    // The rest in a later turn, after what else is due (the window's events).
    platform::RunLoop::main().postDelayed(0.001, [self = shared_from_this()] { self->handleWaitingMessages(); });
}

std::size_t ConnectivityManager::waitingMessageCount() const {
    std::lock_guard lock(inboxMutex_);
    return inbox_.size();
}

void ConnectivityManager::watchSessionDidReceiveMessage(PlistDictionary message, platform::WatchReplyHandler reply) {
    postToMain(std::move(message), std::move(reply));
}

// Contexts pass the same queue and checks but have no reply handler, so refusals are only logged.
void ConnectivityManager::watchSessionDidReceiveApplicationContext(PlistDictionary context) {
    postToMain(std::move(context), {});
}

void ConnectivityManager::watchSessionReachabilityDidChange(bool reachable) {
    reevaluateWatchActive();
    if (const auto delegate = connectivityDelegate()) delegate->connectivityReachabilityDidChange(reachable);
}

// Pairing, installation and reachability appear only once a session exists.
std::string ConnectivityManager::debugDescription() const {
    const auto current = session();
    std::string text = "ConnectivityManager(started: " + std::string(started() ? "yes" : "no") +
                       ", watch active: " + (watchActive() ? "yes" : "no");
    if (current)
        text += std::string(", paired: ") + (current->isPaired() ? "yes" : "no") +
                ", installed: " + (current->isWatchAppInstalled() ? "yes" : "no") +
                ", reachable: " + (current->isReachable() ? "yes" : "no");
    return text + ")";
}
