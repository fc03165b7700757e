// The whole program (composed as its main composes it, on the virtual
// clock) through random sequences of what a desktop does to it: minimised
// and restored, focus lost and gained, closed and started again on the same
// data, links handed over by a later start (valid, to an unknown passage,
// malformed), a notification's action, key presses and taps, each at a
// random moment, from the start screen through the upload, the chat
// request, the chat with its answers, a wait and the menu.
//
// After each sequence the player comes back to the window; within a bounded
// time the screen shows what the stored state says (the start sheet its
// stored step, the chat the stored passage's messages and a button, a popup
// that is up on screen) and the game goes on to its next step.
//
// Each sequence comes from a seed that is printed with any failure;
// QLM_LIFE_SEED=<seed> runs that one alone, QLM_LIFE_SEQUENCES=<n> runs n
// (by default a few hundred) from QLM_LIFE_FIRST_SEED (default 1). The
// sequences that found faults are kept below as fixed cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/QLMButtonSheetScreen.hpp"
#include "platform/media/OperationQueue.hpp"
#include "support/ComposedProgram.hpp"
#include "support/IsolatedSettings.hpp"
#include "ui/ChatFrameChecks.hpp"
#include "ui/ChatTexts.hpp"
#include "ui/app/MainScreenTestSupport.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::Key;
using Screen = QLMButtonSheetScreen;
using AppEvent = QLMApplication::Event;

enum class Kind {
    minimise,
    restore,
    focusLost,
    focusGained,
    relaunch,
    validLink,
    unknownLink,
    malformedLink,
    notificationShow,
    notificationDismiss,
    key,
    tap,
};

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::minimise: return "minimise";
        case Kind::restore: return "restore";
        case Kind::focusLost: return "focusLost";
        case Kind::focusGained: return "focusGained";
        case Kind::relaunch: return "relaunch";
        case Kind::validLink: return "validLink";
        case Kind::unknownLink: return "unknownLink";
        case Kind::malformedLink: return "malformedLink";
        case Kind::notificationShow: return "notificationShow";
        case Kind::notificationDismiss: return "notificationDismiss";
        case Kind::key: return "key";
        case Kind::tap: return "tap";
    }
    return "?";
}

/// One thing the desktop or the player does, `after` seconds after the
/// step before; `choice` picks among the variants of its kind.
struct Step {
    double after = 0;
    Kind kind = Kind::tap;
    int choice = 0;
};

std::string describe(const std::vector<Step>& steps) {
    std::ostringstream out;
    for (const auto& step : steps) out << "{" << step.after << ", Kind::" << kindName(step.kind) << ", " << step.choice << "}, ";
    return out.str();
}

const std::vector<std::string> validLinks{"quillmere://open?byName=Frag_an_der_Rezeption",
                                          "quillmere://open?byName=Morgen_sehen_wir_weiter"};
const std::vector<std::string> malformedLinks{
    "quillmere://open?byName",     "quillmere://open?byName=",      "quillmere://open?jump=Start",
    "quillmere://open",            "quillmere://open?byName=a=b",   "https://example.invalid/?byName=Start",
    "quillmere://open?byName=%zz", "quillmere://open?#byName=Start"};
const std::vector<Key> keys{Key::Digit1, Key::Digit2, Key::Digit3, Key::Enter, Key::Space, Key::Escape, Key::Tab};

/// A sequence of 1 to 24 steps; most are the player's taps, which carry the
/// game forward, and the moments lie mostly close together, sometimes
/// seconds apart, so that every stretch of the upload and the chat is met.
std::vector<Step> sequenceFor(std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Step> steps(static_cast<std::size_t>(pick(1, 24)));
    for (auto& step : steps) {
        const int moment = pick(0, 9);
        step.after = moment < 5 ? pick(0, 20) / 10.0 : moment < 9 ? pick(20, 80) / 10.0 : pick(80, 200) / 10.0;
        const int kind = pick(0, 39);
        if (kind < 16) step.kind = Kind::tap;
        else if (kind < 19) step.kind = Kind::minimise;
        else if (kind < 22) step.kind = Kind::restore;
        else if (kind < 24) step.kind = Kind::focusLost;
        else if (kind < 26) step.kind = Kind::focusGained;
        else if (kind < 28) step.kind = Kind::relaunch;
        else if (kind < 30) step.kind = Kind::validLink;
        else if (kind < 31) step.kind = Kind::unknownLink;
        else if (kind < 32) step.kind = Kind::malformedLink;
        else if (kind < 34) step.kind = Kind::notificationShow;
        else if (kind < 35) step.kind = Kind::notificationDismiss;
        else step.kind = Kind::key;
        step.choice = pick(0, 99);
    }
    return steps;
}

std::optional<long> environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    return std::strtol(text, nullptr, 10);
}

/// One run of the program on settings and files of its own.
class ProgramLife {
public:
    ProgramLife() {
        platform::media::setSleepFunction(
            [this](double seconds) { time.clock().advance(platform::durationFromSeconds(seconds)); });
        programServices = headlessServices(notifications);
        programServices->persistence->setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        launch();
    }
    ~ProgramLife() {
        if (run) run->program.services->notifications->cancelNewMessagesNotifications();
        run.reset();
        programServices.reset();
        platform::media::setSleepFunction(nullptr);
    }

    void launch() {
        if (!programServices) programServices = headlessServices(notifications);
        run = std::make_unique<ComposedProgram>(time, std::move(programServices), desktop);
    }
    void relaunch() {
        run.reset();
        programServices = headlessServices(notifications);
        settings.relaunch();
        launch();
    }

    QLMGameFlowController& flow() const { return run->controller(); }
    QLMMainViewController& screen() const { return *run->program.screen; }
    QLMApplication& application() const { return *run->program.application; }
    std::shared_ptr<QLMChatSheetController> chat() const { return run->chat(); }
    std::shared_ptr<QLMButtonSheetController> button() const {
        return run->sheet<QLMButtonSheetController>(QLMSheet::Identifier::Button);
    }
    std::shared_ptr<QLMPopupSheetController> popup() const {
        return run->sheet<QLMPopupSheetController>(QLMSheet::Identifier::Popup);
    }
    static bool onScreen(const std::shared_ptr<platform::View>& view) {
        return view && ComposedProgram::isOnScreen(*view);
    }

    /// Frames of the window for `seconds`: every 1/30 s the loop's work and a layout pass.
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            time.loop().advance(1.0 / 30);
            run->settle();
            run->desktopProgram.layout();
        }
    }
    bool framesUntil(double seconds, const std::function<bool()>& done) {
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            if (done()) return true;
            frames(1.0 / 30);
        }
        return done();
    }

    /// The buttons the player could tap now, the one that leads on first.
    std::vector<std::shared_ptr<platform::View>> tapTargets() const {
        std::vector<std::shared_ptr<platform::View>> targets;
        if (const auto sheet = popup()) {
            const auto buttons = sheet->controls().buttons;
            for (const auto& view : buttons)
                if (view && onScreen(view->button)) targets.push_back(view->button);
        }
        if (const auto sheet = button(); sheet && onScreen(sheet->controls().bigRedButton)) targets.push_back(sheet->controls().bigRedButton);
        if (const auto sheet = chat()) {
            for (const auto& view : sheet->controls().buttons)
                if (view && onScreen(view->button)) targets.push_back(view->button);
        }
        if (onScreen(screen().stage().menuButton())) targets.push_back(screen().stage().menuButton());
        return targets;
    }

    void handOver(const std::string& link) {
        // A later start hands it over; the window comes forward with the focus.
        run->fakes.handOver->handOver({link});
        run->settle();
        run->windowEvent(platform::WindowEvent::FocusGained);
    }

    bool notificationShown() const {
        const double now = platform::RunLoop::main().clock()->now().secondsSince1970;
        for (const auto& notification : notifications->pending())
            if (notification.fireDate.secondsSince1970 <= now) return true;
        return false;
    }

    void perform(const Step& step) {
        frames(step.after);
        const auto choose = [&](std::size_t count) { return static_cast<std::size_t>(step.choice) % count; };
        switch (step.kind) {
            case Kind::minimise: run->desktopProgram.windowEvent(platform::WindowEvent::Minimised); break;
            case Kind::restore: run->desktopProgram.windowEvent(platform::WindowEvent::Restored); break;
            case Kind::focusLost: run->desktopProgram.windowEvent(platform::WindowEvent::FocusLost); break;
            case Kind::focusGained: run->desktopProgram.windowEvent(platform::WindowEvent::FocusGained); break;
            case Kind::relaunch: relaunch(); break;
            case Kind::validLink: handOver(validLinks[choose(validLinks.size())]); break;
            case Kind::unknownLink: handOver("quillmere://open?byName=No_Such_Passage_Here"); break;
            case Kind::malformedLink: handOver(malformedLinks[choose(malformedLinks.size())]); break;
            case Kind::notificationShow:
            case Kind::notificationDismiss: {
                // As the desktop's notification service reports an action
                // chosen on a notification it showed: one that is due,
                // shown there while the player does not look at the game.
                if (application().isPlayerLooking() || !notificationShown()) break;
                const bool show = step.kind == Kind::notificationShow;
                run->program.delegate->handleAction(show ? "Show" : "Dismiss", {});
                if (show) application().handle(AppEvent::focusGained);
                break;
            }
            case Kind::key: {
                if (application().isInBackground()) break;  // a minimised window has no keys
                const platform::KeyPress press{keys[choose(keys.size())]};
                run->program.window->keyDown(press);
                run->program.window->keyUp(press);
                break;
            }
            case Kind::tap: {
                if (application().isInBackground()) break;
                const auto targets = tapTargets();
                if (targets.empty()) break;
                // Mostly the one that leads on.
                const auto index = step.choice < 70 ? 0 : choose(targets.size());
                run->tap(targets[index]);
                break;
            }
        }
        run->settle();
    }

    // --- What the screen shows against what is stored ---------------------------------

    static Screen stage(Screen screen) { return screen == Screen::buttonScreenPush ? Screen::uploadScreen : screen; }
    Screen storedScreen() const {
        return buttonSheetScreen(GeneralPersistence::shared().bigRedButtonScreenState()).value_or(Screen::buttonScreen);
    }
    std::vector<std::string> passageTexts() const { return chat_texts::passageTexts(flow().messages()); }
    std::vector<std::string> bubbleTexts() const { return chat_texts::bubbleTexts(*chat()); }
    bool popupUp() const {
        const auto sheet = popup();
        return screen().displayedPopup() && sheet && onScreen(sheet->controls().buttons[0]->button);
    }
    bool chatShowsItsPassage() const {
        const auto sheet = chat();
        if (!sheet || screen().uiState() != QLMUIState::chat || !chat_frames::isShown(*sheet->view())) return false;
        const auto first = sheet->controls().buttons[0];
        const bool buttonShown = chat_frames::isShown(*first) && first->alpha() == 1 && first->animations().empty();
        return buttonShown && bubbleTexts() == passageTexts();
    }
    /// The screen shows what the stored state says.
    bool showsTheStoredState() const {
        if (screen().displayedPopup() && !popupUp()) return false;
        if (!flow().chatStarted()) {
            const auto sheet = button();
            if (screen().uiState() != QLMUIState::button || !sheet || !sheet->isShowing()) return false;
            const auto stored = storedScreen();
            if (stage(sheet->screen()) != stage(stored)) return false;
            if (stored == Screen::buttonScreen && !onScreen(sheet->controls().bigRedButton)) return false;
            if (stored == Screen::uploadScreenPopup && !popupUp()) return false;
            return true;
        }
        if (persistence().menuActive()) return true;
        // The archive, the credits and the code entry the menu leads to.
        if (screen().uiState() != QLMUIState::chat) {
            const auto sheet = screen().sheetController(rawString(screen().uiState()));
            return screen().uiState() == persistence().uiState() && sheet && chat_frames::isShown(*sheet->view());
        }
        return chatShowsItsPassage();
    }
    GeneralPersistence& persistence() const { return GeneralPersistence::shared(); }

    std::string situation() const {
        std::ostringstream out;
        out << "passage " << flow().currentPassageKey() << ", links followed " << flow().linksFollowedCount()
            << ", chat started " << flow().chatStarted() << ", ui state " << rawString(screen().uiState())
            << ", stored ui state " << rawString(persistence().uiState()) << ", menu " << persistence().menuActive()
            << ", stored start step " << persistence().bigRedButtonScreenState();
        if (const auto sheet = button()) out << ", start sheet step " << static_cast<int>(sheet->screen());
        out << ", popup " << (screen().displayedPopup() ? screen().displayedPopup()->key : "none") << " up "
            << popupUp() << ", query '" << flow().pendingLinkQuery() << "'";
        if (const auto sheet = chat()) {
            out << ", chat shown " << chat_frames::isShown(*sheet->view()) << ", bubbles";
            for (const auto& text : bubbleTexts()) out << " [" << text << "]";
            out << ", expected";
            for (const auto& text : passageTexts()) out << " [" << text << "]";
            out << ", buttons";
            for (const auto& view : sheet->controls().buttons)
                out << " [" << view->text() << (onScreen(view->button) ? "" : ", not on screen")
                    << (view->button->isEnabled() ? "" : ", disabled") << "]";
        }
        out << ", links " << flow().links().size() << ", waiting " << flow().isWaiting() << ", fire date "
            << (flow().fireDate() ? flow().fireDate()->secondsSince1970 -
                                         platform::RunLoop::main().clock()->now().secondsSince1970
                                   : -1.0);
        return out.str();
    }

    /// Closes the menu and leads back from the sheets it opens; whether the chat is up.
    bool leadBackToTheChat() {
        if (persistence().menuActive()) {
            run->tap(screen().stage().menuButton());
            return false;
        }
        if (screen().uiState() != QLMUIState::chat) {
            run->program.window->keyDown(platform::KeyPress{Key::Escape});
            run->program.window->keyUp(platform::KeyPress{Key::Escape});
            return false;
        }
        return true;
    }

    /// The player leads the game on by one step from what the screen
    /// shows: the start to the chat, a popup's first button, an answer,
    /// the end of a wait. False when that step does not come.
    bool goesOn(std::string& fault) {
        if (persistence().menuActive()) {
            run->tap(screen().stage().menuButton());
            if (!framesUntil(5, [&] { return !persistence().menuActive(); })) return (fault = "the menu stays"), false;
        }
        if (flow().chatStarted() && screen().uiState() != QLMUIState::chat) {
            // Back from the archive, the credits or the code entry.
            if (!framesUntil(10, [&] { return leadBackToTheChat(); }))
                return (fault = "no way back to the chat"), false;
            if (!framesUntil(60, [&] { return chatShowsItsPassage(); }))
                return (fault = "the chat does not show its passage again"), false;
        }
        if (!flow().chatStarted()) {
            const bool started = framesUntil(90, [&] {
                if (flow().chatStarted() && screen().uiState() == QLMUIState::chat) return true;
                if (const auto sheet = button(); sheet && onScreen(sheet->controls().bigRedButton)) run->tap(sheet->controls().bigRedButton);
                if (popupUp()) run->tap(popup()->controls().buttons[0]->button);
                return false;
            });
            if (!started) return (fault = "the start does not lead to the chat"), false;
            if (!framesUntil(60, [&] { return chatShowsItsPassage(); }))
                return (fault = "the chat does not show its first passage"), false;
            return true;
        }
        const auto before = flow().linksFollowedCount();
        const bool moved = framesUntil(120, [&] {
            if (flow().linksFollowedCount() != before) return true;
            if (popupUp()) {
                run->tap(popup()->controls().buttons[0]->button);
                return false;
            }
            if (!leadBackToTheChat()) return false;
            if (const auto fire = flow().fireDate(); fire && !flow().isWaiting()) {
                // The wait passes.
                const double left = fire->secondsSince1970 - time.clock().now().secondsSince1970;
                if (left > 0) {
                    time.loop().advance(left + 1);
                    return false;
                }
            }
            const auto sheet = chat();
            const auto first = sheet ? sheet->controls().buttons[0] : nullptr;
            if (first && onScreen(first->button) && first->alpha() == 1 && first->button->isEnabled())
                run->tap(first->button);
            return false;
        });
        if (!moved) return (fault = "no answer leads on"), false;
        if (!framesUntil(60, [&] { return showsTheStoredState(); }))
            return (fault = "the next passage does not show"), false;
        return true;
    }

    VirtualTime time;
    IsolatedSettings settings{TemporaryDirectory::Medium::memory};
    std::shared_ptr<platform::RecordingLocalNotifications> notifications =
        std::make_shared<platform::RecordingLocalNotifications>();
    std::shared_ptr<RecordingServices> desktop = std::make_shared<RecordingServices>();
    std::unique_ptr<QLMServices> programServices;
    std::unique_ptr<ComposedProgram> run;
};

/// Runs the steps and checks the end; "" when all held, else what failed.
std::string check(const std::vector<Step>& steps) {
    ProgramLife life;
    for (const auto& step : steps) life.perform(step);
    // The player comes back to the window.
    life.application().handle(AppEvent::restored);
    life.application().handle(AppEvent::focusGained);
    if (!life.framesUntil(30, [&] { return life.showsTheStoredState(); }))
        return "the screen does not show the stored state: " + life.situation();
    std::string fault;
    if (!life.goesOn(fault)) return "the game does not go on (" + fault + "): " + life.situation();
    return "";
}

TEST(ProgramLifeProperty, RandomDesktopSequencesLeaveTheScreenOnTheStoredStateAndTheGameGoingOn) {
    const auto only = environmentNumber("QLM_LIFE_SEED");
    const auto first = static_cast<std::uint32_t>(only ? *only : environmentNumber("QLM_LIFE_FIRST_SEED").value_or(1));
    const auto count = only ? 1 : environmentNumber("QLM_LIFE_SEQUENCES").value_or(300);
    int failures = 0;
    for (long i = 0; i < count && failures < 3; ++i) {
        const auto seed = first + static_cast<std::uint32_t>(i);
        const auto steps = sequenceFor(seed);
        const auto fault = check(steps);
        if (!fault.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << " (QLM_LIFE_SEED=" << seed << "): " << fault
                          << "\n  steps: " << describe(steps);
        }
    }
    std::printf("%ld sequences from seed %u\n", count, first);
}

// --- Sequences that found faults, kept as fixed cases ---------------------------------------------

struct FixedCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(ProgramLifeProperty, SequencesThatFoundFaults) {
    const FixedCase cases[] = {
        // Minimised as the upload ends, restored five seconds later: the
        // step that moves the sheet on went by while the screen was away.
        {"minimised as the upload ends", {{0.5, Kind::tap, 0}, {11.5, Kind::minimise, 0}, {5, Kind::restore, 0}}},
        // Minimised while the chat request is up: the popup is forgotten in
        // the background, and nothing asked for it again on the way back.
        {"minimised while the chat request is up", {{0.5, Kind::tap, 0}, {22, Kind::minimise, 0}, {2, Kind::restore, 0}}},
        // A link handed over while the chat request is up; then "View messages".
        {"a link while the chat request is up",
         {{0.5, Kind::tap, 0}, {20, Kind::validLink, 0}, {2, Kind::tap, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.steps), "") << describe(c.steps);
    }
}

}  // namespace
