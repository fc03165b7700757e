/*
 * Adapts the desktop's platform objects to the seams of QLMDesktopProgram, one small adapter class
 * per seam, each made by a factory function below. The window and hand-over adapters keep
 * references, so the DesktopWindow and SingleInstance they are given must outlive them. The
 * notifier owns its DesktopNotifier and passes its answers on through weak pointers. The screen
 * reader combines the environment switch with the desktop's reported status.
 */
#include "DesktopParts.hpp"

#include <utility>

#include "platform/RunLoop.hpp"
#include "platform/desktop/DesktopNotifier.hpp"
#include "platform/desktop/GLibLoop.hpp"

namespace desktop_parts {

namespace {

using platform::desktop::ScreenReaderStatus;

class SdlWindow final : public QLMDesktopProgram::Window {
public:
    explicit SdlWindow(platform::desktop::DesktopWindow& window) : window_(window) {}
    void setTitle(const std::string& title) override { SDL_SetWindowTitle(window_.sdlWindow(), title.c_str()); }
    void bringToFront() override { window_.bringToFront(); }

private:
    platform::desktop::DesktopWindow& window_;
};

class BusNotifier final : public QLMDesktopProgram::Notifier,
                          public std::enable_shared_from_this<BusNotifier> {
public:
    BusNotifier()
        : notifier_(platform::desktop::DesktopNotifier::create(platform::desktop::GLibLoop::shared(),
                                                               platform::RunLoop::main())) {}
    /// The service's answers go to the program's callbacks while this lives.
    void connect() {
        // A weak pointer keeps the callbacks stored in notifier_, which this object owns, from
        // holding this object alive in a cycle.
        std::weak_ptr<BusNotifier> weak = shared_from_this();
        notifier_->unavailable = [weak](const std::string& why) {
            // The program's callbacks are read when an answer arrives, so they may be set after
            // connect() has run.
            if (const auto self = weak.lock(); self && self->unavailable) self->unavailable(why);
        };
        // The notification's id is dropped; only the chosen action's name reaches actionChosen.
        notifier_->actionInvoked = [weak](std::uint64_t, const std::string& action) {
            if (const auto self = weak.lock(); self && self->actionChosen) self->actionChosen(action);
        };
    }
    void show(const Notice& notice) override {
        notifier_->show({notice.summary, notice.body, notice.actions, "quillmere", "quillmere"});
    }

private:
    std::shared_ptr<platform::desktop::DesktopNotifier> notifier_;
};

class SocketHandOver final : public QLMDesktopProgram::HandOver {
public:
    explicit SocketHandOver(platform::desktop::SingleInstance& instance) : instance_(instance) {}
    void listen(std::function<void(std::vector<std::string>)> handedOver) override {
        instance_.listen(platform::RunLoop::main(), std::move(handedOver));
    }
    void stopListening() override { instance_.stopListening(); }

private:
    platform::desktop::SingleInstance& instance_;
};

class BusScreenReader final : public QLMDesktopProgram::ScreenReader {
public:
    // At start the desktop's reader counts as off, so only the environment switch can turn the
    // mode on here.
    bool isOnAtStart() const override { return ScreenReaderStatus::modeFor(switch_, false); }
    void follow(std::function<void(bool)> changed) override {
        // The lambda copies the switch instead of capturing this, so the callback reads no member
        // of this object.
        status_ = ScreenReaderStatus::follow([sw = switch_, changed = std::move(changed)](bool desktop) {
            changed(ScreenReaderStatus::modeFor(sw, desktop));
        });
    }

private:
    const std::optional<bool> switch_ = ScreenReaderStatus::fromEnvironment();
    std::unique_ptr<ScreenReaderStatus> status_;
};

}  // namespace

std::shared_ptr<QLMDesktopProgram::Window> window(platform::desktop::DesktopWindow& window) {
    return std::make_shared<SdlWindow>(window);
}

std::shared_ptr<QLMDesktopProgram::Notifier> notifier() {
    auto notifier = std::make_shared<BusNotifier>();
    // connect() calls shared_from_this(), which needs the object already owned by a shared_ptr, so
    // it cannot run from the constructor.
    notifier->connect();
    return notifier;
}

std::shared_ptr<QLMDesktopProgram::HandOver> handOver(platform::desktop::SingleInstance* instance) {
    // Without an instance the result is null, and callers must check for it before use.
    if (!instance) return nullptr;
    return std::make_shared<SocketHandOver>(*instance);
}

std::shared_ptr<QLMDesktopProgram::ScreenReader> screenReader() { return std::make_shared<BusScreenReader>(); }

}  // namespace desktop_parts
