#include "ui/app/QLMDesktopProgram.hpp"

#include <utility>

#include "audio/SpeechManager.hpp"
#include "platform/Console.hpp"
#include "platform/Origin.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ui/Accessibility.hpp"
#include "ui/app/QLMStartArguments.hpp"
#include "ui/controls/QLMScreenReaderSpeech.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"

namespace {

/// Calls `member` on the program while it lives.
template <class... Arguments>
auto whileAlive(const std::shared_ptr<QLMDesktopProgram*>& self, void (QLMDesktopProgram::*member)(Arguments...)) {
    return [weak = std::weak_ptr<QLMDesktopProgram*>(self), member](Arguments... arguments) {
        if (const auto alive = weak.lock()) ((**alive).*member)(std::forward<Arguments>(arguments)...);
    };
}

}  // namespace

QLMDesktopProgram::QLMDesktopProgram(Parts parts)
    : self_(std::make_shared<QLMDesktopProgram*>(this)),
      parts_(std::move(parts)),
      notifications_(std::dynamic_pointer_cast<QLMDesktopNotifications>(parts_.services->localNotifications)),
      program_(compose()) {
    // A link the program was started with is read when it becomes active.
    const std::vector<std::string> arguments =
        parts_.argc > 1 ? std::vector<std::string>(parts_.argv + 1, parts_.argv + parts_.argc)
                        : std::vector<std::string>{};
    QLMStartArguments::deliver(QLMStartArguments::parse(arguments), *program_.delegate);

    // While the player is not looking, notifications also go to the
    // desktop; a click or "Show" there brings the game forward. The badge
    // is the number in the window's title.
    if (notifications_) {
        notifications_->playerIsLooking = [application = program_.application.get()] {
            return application->isPlayerLooking();
        };
        notifications_->bringToFront = [window = parts_.window] {
            if (window) window->bringToFront();
        };
        notifications_->badgeChanged = whileAlive(self_, &QLMDesktopProgram::showBadge);
        if (const auto notifier = parts_.notifier) {
            notifier->unavailable = [](const std::string& why) {
                platform::console("quillmere: " + why + "; notifications show only in the game");
            };
            notifier->actionChosen = [weak = std::weak_ptr<QLMDesktopNotifications>(notifications_)](
                                         const std::string& action) {
                if (const auto centre = weak.lock()) centre->desktopActionChosen(action);
            };
            notifications_->showOnDesktop = [weak = std::weak_ptr<Notifier>(notifier)](
                                                const platform::LocalNotification& notification,
                                                const QLMDesktopNotifications::Actions& actions) {
                if (const auto shown = weak.lock())
                    shown->show({notification.title.empty() ? kTitle : notification.title, notification.body, actions});
            };
        }
    }

    // What later starts hand over.
    if (parts_.handOver) parts_.handOver->listen(whileAlive(self_, &QLMDesktopProgram::handedOver));

    // The game's own voice for the screen reader mode.
    if (!parts_.speechEngine) return;
    screenReaderSpeech_ =
        QLMScreenReaderSpeech::create(parts_.speechEngine, program_.services->persistence,
                                      program_.services->localization, [speech = program_.services->speech] {
            const auto& synthesizer = speech->synthesizer();
            return synthesizer && synthesizer->isSpeaking();
        });
    screenReaderSpeech_->attach(program_.window);
}

QLMProgram QLMDesktopProgram::compose() {
    // The screen reader mode the screens are built in: the program's switch
    // until the desktop answers (on the main loop, once they are in); they
    // take the reader's branches again whenever it comes or goes.
    platform::Accessibility::setVoiceOverRunning(parts_.screenReader && parts_.screenReader->isOnAtStart());
    if (parts_.screenReader) parts_.screenReader->follow(whileAlive(self_, &QLMDesktopProgram::screenReaderChanged));
    return composeProgram(std::move(parts_.services), parts_.desktop, [&](const std::shared_ptr<AppDelegate>& delegate) {
        if (notifications_) notifications_->connect(delegate, parts_.argc, parts_.argv);
    });
}

QLMDesktopProgram::~QLMDesktopProgram() {
    self_.reset();
    if (notifications_) {
        notifications_->playerIsLooking = nullptr;
        notifications_->bringToFront = nullptr;
        notifications_->badgeChanged = nullptr;
        notifications_->showOnDesktop = nullptr;
    }
}

void QLMDesktopProgram::windowEvent(platform::WindowEvent event) {
    using E = QLMApplication::Event;
    using W = platform::WindowEvent;
    auto& application = *program_.application;
    switch (event) {
        case W::Shown: application.handle(E::shown); break;
        case W::Hidden:
        case W::Minimised: application.handle(E::minimised); break;
        case W::Restored: application.handle(E::restored); break;
        case W::FocusGained: application.handle(E::focusGained); break;
        case W::FocusLost: application.handle(E::focusLost); break;
        case W::Closing: application.handle(E::closing); break;
    }
}

void QLMDesktopProgram::layout() {
    platform::runGuarded([&] { program_.window->layoutIfNeeded(); }, "The layout pass of a frame",
                         platform::Origin::outside());
}

void QLMDesktopProgram::stopTakingHandOvers() {
    if (parts_.handOver) parts_.handOver->stopListening();
}

void QLMDesktopProgram::handedOver(const std::vector<std::string>& arguments) {
    // The game comes forward and, when the other start asked for something,
    // comes back through inactive to read it.
    if (QLMStartArguments::deliver(QLMStartArguments::parse(arguments), *program_.delegate))
        program_.application->handle(QLMApplication::Event::reopened);
    if (parts_.window) parts_.window->bringToFront();
}

void QLMDesktopProgram::screenReaderChanged(bool on) {
    if (on == platform::Accessibility::isVoiceOverRunning()) return;
    platform::Accessibility::setVoiceOverRunning(on);
    const auto& screen = program_.screen;
    if (!screen->isViewLoaded()) return;
    if (const auto menu =
            std::dynamic_pointer_cast<QLMMenuSheetController>(screen->sheetController(QLMSheet::Identifier::Menu)))
        menu->updateAccessibility();
    screen->updateAccessibilityFocus();
}

void QLMDesktopProgram::showBadge(std::int64_t badge) {
    // The badge is set again after every action of the game: the title is
    // only touched when it changes.
    const std::string title = badge > 0 ? std::string(kTitle) + " (" + std::to_string(badge) + ")" : kTitle;
    if (title == title_) return;
    title_ = title;
    if (parts_.window) parts_.window->setTitle(title);
}
