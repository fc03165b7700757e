#pragma once
// The whole desktop program as its main builds it (QLMDesktopProgram on
// headless services: the real main screen with every sheet, the start
// screen, the application's life, the window's events and layout pass) with
// fakes for the desktop's parts (window, notification service, hand-over,
// screen reader), in its view window on the virtual clock, driven by taps on
// the buttons the window shows. The harness of the tests that play through
// the program; the sheets' own tests keep their stand-ins.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/QLMGameFlowController.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/RunLoop.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "platform/ui/Window.hpp"
#include "support/HeadlessServices.hpp"
#include "support/VirtualTime.hpp"
#include "ui/app/QLMDesktopProgram.hpp"
#include "ui/app/QLMProgram.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMButtonSheetController.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"

/// The desktop's parts as the program sees them, recording what it asks of
/// them; the test says what the desktop reports.
struct FakeDesktopParts {
    struct Window final : QLMDesktopProgram::Window {
        void setTitle(const std::string& title) override { titles.push_back(title); }
        void bringToFront() override { ++broughtToFront; }
        std::vector<std::string> titles;  // every title set, in order
        int broughtToFront = 0;
    };
    struct Notifier final : QLMDesktopProgram::Notifier {
        void show(const Notice& notice) override { shown.push_back(notice); }
        std::vector<Notice> shown;
    };
    struct HandOver final : QLMDesktopProgram::HandOver {
        void listen(std::function<void(std::vector<std::string>)> handedOver) override { receive = std::move(handedOver); }
        void stopListening() override { receive = nullptr; }
        /// Another start hands over its arguments, as the socket does.
        void handOver(std::vector<std::string> arguments) const {
            if (receive) platform::RunLoop::main().post([receive = receive, arguments] { receive(arguments); });
        }
        std::function<void(std::vector<std::string>)> receive;
    };
    struct ScreenReader final : QLMDesktopProgram::ScreenReader {
        bool isOnAtStart() const override { return onAtStart; }
        void follow(std::function<void(bool)> changed) override { report = std::move(changed); }
        /// The desktop says the mode is `on`, as the bus's answer comes: on the main loop.
        void say(bool on) const {
            if (report) platform::RunLoop::main().post([report = report, on] { report(on); });
        }
        bool onAtStart = false;
        std::function<void(bool)> report;
    };

    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<Notifier> notifier = std::make_shared<Notifier>();
    std::shared_ptr<HandOver> handOver = std::make_shared<HandOver>();
    std::shared_ptr<ScreenReader> screenReader = std::make_shared<ScreenReader>();
    /// The voice of the screen reader mode.
    std::shared_ptr<platform::media::RecordingSpeechEngine> speech =
        std::make_shared<platform::media::RecordingSpeechEngine>();
};

class ComposedProgram {
public:
    /// Builds the desktop program on `services` with the fake parts and
    /// brings its window to the front; the start screen has handed over to
    /// the main screen.
    ComposedProgram(VirtualTime& time, std::unique_ptr<QLMServices> services,
                    std::shared_ptr<QLMDesktopServices> desktop, FakeDesktopParts parts = {})
        : time_(time),
          fakes(std::move(parts)),
          desktopProgram({std::move(services), std::move(desktop), 0, nullptr, fakes.window, fakes.notifier,
                          fakes.handOver, fakes.screenReader, fakes.speech}),
          program(desktopProgram.program()) {
        desktopProgram.windowEvent(platform::WindowEvent::Shown);
        desktopProgram.windowEvent(platform::WindowEvent::FocusGained);
        settle();
    }
    /// Closes the program as the window's close does.
    ~ComposedProgram() { windowEvent(platform::WindowEvent::Closing); }

    /// What the window reports, and the loop's work it leads to.
    void windowEvent(platform::WindowEvent event) {
        desktopProgram.windowEvent(event);
        settle();
    }
    ComposedProgram(const ComposedProgram&) = delete;
    ComposedProgram& operator=(const ComposedProgram&) = delete;

    /// The loop's due work and the background work it hands out, until both rest.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            platform::runPendingBackgroundWork();
            time_.loop().runUntilIdle();
        }
    }
    /// One frame of the window: the loop's work up to the frame, then the
    /// layout pass the window runs before it draws.
    void frame() {
        time_.loop().advance(1.0 / 60);
        settle();
        desktopProgram.layout();
    }
    /// Frames until `done` holds or `seconds` have passed; whether it held.
    bool framesUntil(double seconds, const std::function<bool()>& done) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    /// A tap where the view shows in the window.
    void tap(const std::shared_ptr<platform::View>& view) {
        program.window->layoutIfNeeded();
        program.window->tap(view->superview()->convertToRoot(view->frame().center()));
        settle();
    }

    QLMGameFlowController& controller() const { return *program.delegate->gameFlowController; }
    template <class Sheet>
    std::shared_ptr<Sheet> sheet(QLMSheet::Identifier identifier) const {
        return std::dynamic_pointer_cast<Sheet>(program.screen->sheetController(identifier));
    }
    std::shared_ptr<QLMChatSheetController> chat() const {
        return sheet<QLMChatSheetController>(QLMSheet::Identifier::Chat);
    }
    std::string popupKey() const {
        return program.screen->displayedPopup() ? program.screen->displayedPopup()->key : "";
    }

    /// The game's start as the player makes it: the big red button, the
    /// upload, and the first popup's button after a moment's reading.
    /// Fails the test when a step does not come.
    void startTheChat() {
        const auto button = sheet<QLMButtonSheetController>(QLMSheet::Identifier::Button);
        ASSERT_TRUE(button);
        ASSERT_TRUE(framesUntil(10, [&] { return isOnScreen(*button->controls().bigRedButton); })) << "no big red button";
        tap(button->controls().bigRedButton);
        ASSERT_TRUE(framesUntil(600, [&] { return popupKey() == "PopupFirstMessageArrived"; }))
            << "no popup after the upload; at " << controller().currentPassageKey();
        const auto popup = sheet<QLMPopupSheetController>(QLMSheet::Identifier::Popup);
        ASSERT_TRUE(popup);
        ASSERT_TRUE(framesUntil(5, [&] { return isOnScreen(*popup->controls().buttons[0]->button); }));
        tap(popup->controls().buttons[0]->button);
        ASSERT_TRUE(framesUntil(5, [&] { return program.screen->uiState() == QLMUIState::chat; }));
    }

    /// Shown in the window: it and every view around it neither hidden nor
    /// transparent, and it takes touches.
    static bool isOnScreen(const platform::View& view) {
        for (const platform::View* v = &view; v; v = v->superview().get())
            if (v->isHidden() || v->alpha() < 0.01) return false;
        return view.isUserInteractionEnabled();
    }

private:
    VirtualTime& time_;

public:
    FakeDesktopParts fakes;
    QLMDesktopProgram desktopProgram;
    QLMProgram& program;
};
