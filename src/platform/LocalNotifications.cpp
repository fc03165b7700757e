/*
 * Picks the process-wide notification centre and implements its two backends. shared() creates the
 * in-app backend lazily under a mutex and hands every caller the same pointer until setShared
 * replaces it; installing null makes the next shared() create a fresh in-app backend. The
 * recording backend only moves notifications between its lists. The in-app backend pairs each
 * pending notification with a numbered one-shot timer whose callback holds only an id and a weak
 * reference, so a timer that outlives its entry or the backend does nothing. registerSettings
 * answers through a task posted to the same run loop.
 */
#include "platform/LocalNotifications.hpp"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LocalNotificationCenter>& installed() {
    static std::shared_ptr<LocalNotificationCenter> center;
    return center;
}

}  // namespace

std::shared_ptr<LocalNotificationCenter> LocalNotificationCenter::shared() {
    // The lock makes the check and the creation one step, so two callers at once still end up with
    // a single backend.
    std::lock_guard lock(sharedMutex());
    if (!installed()) installed() = std::make_shared<InAppLocalNotifications>();
    return installed();
}

void LocalNotificationCenter::setShared(std::shared_ptr<LocalNotificationCenter> center) {
    std::lock_guard lock(sharedMutex());
    installed() = std::move(center);
}

// --- Recording ---------------------------------------------------------------

void RecordingLocalNotifications::schedule(const LocalNotification& notification) {
    pending_.push_back(notification);
    scheduled_.push_back(notification);
}

// Splits pending_ by the predicate: accepted notifications go to the cancelled list in pending
// order and the rest are kept; scheduled_ is left untouched.
void RecordingLocalNotifications::cancelWhere(const std::function<bool(const LocalNotification&)>& predicate) {
    std::vector<LocalNotification> kept;
    for (auto& notification : pending_) {
        if (predicate(notification))
            cancelled_.push_back(std::move(notification));
        else
            kept.push_back(std::move(notification));
    }
    pending_ = std::move(kept);
}

void RecordingLocalNotifications::cancelAll() {
    cancelWhere([](const LocalNotification&) { return true; });
}

void RecordingLocalNotifications::registerSettings(const LocalNotificationSettings& settings) {
    settings_ = settings;
    ++registrations_;
}

// --- In-app --------------------------------------------------------------------

InAppLocalNotifications::InAppLocalNotifications(RunLoop& loop) : loop_(loop) {}

InAppLocalNotifications::~InAppLocalNotifications() {
    for (auto& entry : pending_)
        if (entry.timer) entry.timer->invalidate();
}

void InAppLocalNotifications::schedule(const LocalNotification& notification) {
    const std::uint64_t id = nextId_++;
    // The delay in seconds on the loop's clock; a date already passed gives a negative delay,
    // clamped to zero below, so a date 5 s in the past fires on the next turn.
    const double seconds = notification.fireDate.secondsSince1970 - loop_.clock()->now().secondsSince1970;
    // The weak reference keeps a timer from extending the backend's life; it can only be locked
    // when the backend is owned by a shared_ptr.
    std::weak_ptr<InAppLocalNotifications> weak = weak_from_this();
    auto timer = loop_.scheduleTimer(std::max(seconds, 0.0), false, [weak, id](Timer&) {
        if (auto self = weak.lock()) self->deliver(id);
    });
    pending_.push_back(Entry{id, notification, std::move(timer)});
}

void InAppLocalNotifications::deliver(std::uint64_t id) {
    const auto found = std::find_if(pending_.begin(), pending_.end(), [id](const Entry& e) { return e.id == id; });
    if (found == pending_.end()) return;
    // The entry is taken out before the handler runs, so pending() no longer lists it and the
    // handler may schedule or cancel without disturbing this erase.
    LocalNotification notification = std::move(found->notification);
    pending_.erase(found);
    if (deliveryHandler_) deliveryHandler_(notification);
}

void InAppLocalNotifications::cancelWhere(const std::function<bool(const LocalNotification&)>& predicate) {
    std::vector<Entry> kept;
    for (auto& entry : pending_) {
        if (predicate(entry.notification)) {
            // Invalidating stops the callback; dropping the entry also turns any later deliver
            // with its id into a no-op.
            if (entry.timer) entry.timer->invalidate();
        } else {
            kept.push_back(std::move(entry));
        }
    }
    pending_ = std::move(kept);
}

void InAppLocalNotifications::cancelAll() {
    cancelWhere([](const LocalNotification&) { return true; });
}

std::vector<LocalNotification> InAppLocalNotifications::pending() const {
    std::vector<LocalNotification> list;
    list.reserve(pending_.size());
    for (const auto& entry : pending_) list.push_back(entry.notification);
    return list;
}

void InAppLocalNotifications::registerSettings(const LocalNotificationSettings& settings) {
    settings_ = settings;
    std::weak_ptr<InAppLocalNotifications> weak = weak_from_this();
    // The settings are copied into the task, so a later registration does not change what an
    // earlier one reports.
    loop_.post([weak, settings] {
        if (auto self = weak.lock())
            if (self->settingsHandler_) self->settingsHandler_(settings);
    });
}

}  // namespace platform
