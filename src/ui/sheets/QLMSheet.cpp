/*
 * Implements the sheet base class. Loading a sheet sets up its app-activity observers and then
 * runs setupSheet. Show and hide update the showing flags and play the sheet's sounds. Delayed
 * steps go into one of two timer sets: one is cancelled on hide, the other lasts as long as the
 * sheet. Command builds, prints and gives localization keys for the commands sheets send to the
 * main screen; each payload sits in a variant that typed accessors read back, with a default when
 * the type does not match.
 */
#include "ui/sheets/QLMSheet.hpp"

#include "audio/SoundManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Application.hpp"

using platform::LayoutConstraint;
using platform::NotificationCenter;

std::optional<QLMSheet::Identifier> QLMSheet::identifierFromRaw(std::string_view text) {
    return fromRaw<Identifier>(text);
}

QLMSheet::QLMSheet(std::shared_ptr<SoundManager> sound) : sound_(std::move(sound)) {}

QLMSheet::~QLMSheet() { removeApplicationObservers(); }

// Observers come first, and didLoad is set before setupSheet, so a subclass's setupSheet already
// sees didLoad as true.
void QLMSheet::viewDidLoad() {
    addApplicationObservers();
    setDidLoad(true);
    setupSheet();
}

std::shared_ptr<QLMGameFlowController> QLMSheet::gameFlowController() const {
    // Empty when there is no data source, or when the data source is some other
    // UserActionDataSource.
    return std::dynamic_pointer_cast<QLMGameFlowController>(dataSource());
}

std::shared_ptr<QLMRemotePlayer> QLMSheet::remotePlayer() const {
    const auto controller = gameFlowController();
    return controller ? controller->remotePlayer : nullptr;
}

void QLMSheet::show(bool animated) {
    // The sound plays only when going from hidden to shown, so showing an already shown sheet
    // again stays silent.
    if (!isShowing() && animated) {
        if (const auto effect = showSoundEffect(); effect && sound_) sound_->playEffect(*effect, false);
    }
    setIsShowing(true);
    setIsShowingDelayed(true);
}

void QLMSheet::hide(bool animated) {
    // Cancelling the Until::Hidden steps first keeps a step scheduled while the sheet was shown
    // from running after it is hidden.
    endShownSteps();
    setControllerWillLeave(false);
    if (isShowing() && animated) {
        if (const auto effect = hideSoundEffect(); effect && sound_) sound_->playEffect(*effect, false);
    }
    setIsShowing(false);
    // isShowingDelayed lags 0.2 s behind. If the sheet is hidden at t=0 and shown again at t=0.1,
    // the step at t=0.2 finds isShowing true and leaves isShowingDelayed true.
    later(0.2, Until::Gone, [this] {
        if (!isShowing()) setIsShowingDelayed(false);
    });
}

void QLMSheet::later(double seconds, Until until, std::function<void()> step, platform::Origin origin) {
    // Until::Hidden steps go into whileShown_, which endShownSteps cancels; Until::Gone steps go
    // into whileAlive_.
    auto& timers = until == Until::Hidden ? whileShown_ : whileAlive_;
    timers.after(
        seconds,
        [weak = weak_from_this(), step = std::move(step)] {
            // The locked pointer keeps the sheet alive while the step runs; once the sheet is
            // gone, the step is dropped.
            if (const auto self = weak.lock()) step();
        },
        origin);
}

void QLMSheet::animateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints, bool active,
                                  double duration, std::function<void()> completion) {
    const float priority = active ? 1.0f : 888.0f;
    if (duration > 0) {
        // Laying out first means changes still pending are applied now rather than being folded
        // into the animation.
        view()->layoutIfNeeded();
        // The animation holds the sheet only weakly. If the sheet is gone, the block changes
        // nothing, but completion still runs.
        std::weak_ptr<QLMSheet> weak = std::static_pointer_cast<QLMSheet>(shared_from_this());
        platform::View::animate(
            duration,
            [weak, constraints, priority] {
                auto self = weak.lock();
                if (!self) return;
                for (const auto& c : constraints) c->setPriority(priority);
                self->view()->layoutIfNeeded();
            },
            [completion = std::move(completion)](bool) {
                if (completion) completion();
            });
        return;
    }
    // With no duration, the priorities and layout change at once and completion runs
    // synchronously.
    for (const auto& c : constraints) c->setPriority(priority);
    view()->layoutIfNeeded();
    if (completion) completion();
}

void QLMSheet::deferred(bool animated, void (QLMSheet::*operation)(bool)) {
    // The first call runs at once and clears the flag; every later call is queued as a 0 s
    // Until::Gone step, so it runs on a later loop turn. show and activate share this flag.
    if (firstLaunch()) {
        (this->*operation)(animated);
        setFirstLaunch(false);
        return;
    }
    later(0, Until::Gone, [this, operation, animated] { (this->*operation)(animated); });
}

void QLMSheet::showDeferred(bool animated) { deferred(animated, &QLMSheet::show); }

void QLMSheet::activateDeferred(bool animated) { deferred(animated, &QLMSheet::activate); }

void QLMSheet::addApplicationObservers() {
    auto& center = NotificationCenter::defaultCenter();
    // The tokens die with the sheet, so a plain pointer to it is safe here.
    observers_.push_back(center.addObserver(platform::Application::willResignActiveNotification,
                                            platform::Application::shared(),
                                            [this](const platform::Notification& n) { sheetWillResignActive(n); }));
    observers_.push_back(center.addObserver(platform::Application::didBecomeActiveNotification,
                                            platform::Application::shared(),
                                            [this](const platform::Notification& n) { sheetDidBecomeActive(n); }));
}

// Clearing the tokens ends the observation; the destructor calls this.
void QLMSheet::removeApplicationObservers() { observers_.clear(); }

// The base sheet takes part in no action.
QLMSheet::Handling QLMSheet::handleRemoteAction(const QLMRemoteAction&, QLMRemoteAction::Sender) {
    return Handling::NotHandled;
}

// --- Commands ----------------------------------------------------------------

namespace {
// Indexed by the numeric Case value, so the names must follow the Case order exactly.
constexpr std::array<std::string_view, QLMSheet::Command::caseCount> kCaseNames{
    "switchToUIState",   "submittedCode",      "tappedButtonWithIndex", "sendMailTo",
    "openURL",           "swipeLeft",          "swipeRight",            "swipeUp",
    "swipeDown",         "back",               "reportBug",             "restart",
    "autoplay",          "speakTextVolume",    "textSpeed",             "musicVolume",
    "soundEffectsVolume", "swipeMode",         "notificationSettings",  "switchLanguage",
    "bigRedButtonTapped", "debugJumpStory",    "blockInteraction",      "unblockInteraction",
    "none",              "reloadUIState",      "sendTweet",             "fastMode",
    "reset",             "activateEndScreen",  "transitionToEndScreen", "revertEnding",
    "speedMode",         "chapterSelect",      "switchToQLMMessage",    "switchToEpilogue",
    "switchToPassagesDebug",
};

// Escapes quotation marks and backslashes: a"b becomes "a\"b" with the quotes around it.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
}  // namespace

std::optional<QLMSheet::Command> QLMSheet::Command::plain(Case kind) {
    // Relies on the five payload cases being the first enumerators (0–4), with swipeLeft at 5.
    if (static_cast<int>(kind) < static_cast<int>(Case::swipeLeft)) return std::nullopt;
    return Command(kind, std::monostate{});
}

std::optional<QLMUIState> QLMSheet::Command::uiState() const {
    if (const auto* state = std::get_if<QLMUIState>(&payload_)) return *state;
    return std::nullopt;
}

std::string QLMSheet::Command::text() const {
    if (const auto* text = std::get_if<std::string>(&payload_)) return *text;
    return {};
}

int QLMSheet::Command::index() const {
    if (const auto* index = std::get_if<int>(&payload_)) return *index;
    return 0;
}

// There is no range check; kind must be a declared Case.
std::string_view QLMSheet::Command::caseName(Case kind) { return kCaseNames[static_cast<std::size_t>(kind)]; }

std::string QLMSheet::Command::printedForm() const {
    std::string out(caseName(kind_));
    std::visit(
        [&out](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // A monostate payload adds nothing. For example, tappedButtonWithIndex(2) prints as
            // tappedButtonWithIndex(2), and openURL("x") as openURL("x").
            if constexpr (std::is_same_v<T, QLMUIState>) out += "(" + rawString(value) + ")";
            else if constexpr (std::is_same_v<T, std::string>) out += "(" + quoted(value) + ")";
            else if constexpr (std::is_same_v<T, int>) out += "(" + std::to_string(value) + ")";
        },
        payload_);
    return out;
}

std::string QLMSheet::Command::localizationKey() const {
    switch (kind_) {
        // Yields an empty key if the payload is missing.
        case Case::switchToUIState: return uiState() ? rawString(*uiState()) : std::string();
        case Case::back: return "Back";
        case Case::reportBug: return "ReportBug";
        case Case::restart: return "Restart";
        case Case::autoplay: return "Autoplay";
        case Case::speakTextVolume: return "SpeakTextVolume";
        case Case::textSpeed: return "TextSpeed";
        case Case::musicVolume: return "MusicVolume";
        case Case::soundEffectsVolume: return "SoundEffectsVolume";
        case Case::swipeMode: return "SwipeMode";
        case Case::notificationSettings: return "NotificationSettings";
        case Case::speedMode: return "SpeedMode";
        case Case::switchToPassagesDebug: return "Debug significant Passages";
        // Every other case uses its printed form, for example swipeLeft.
        default: return printedForm();
    }
}
