#pragma once
// The whole program as its main composes it (composeProgram on headless
// services: the real main screen with every sheet, the start screen, the
// application's life) in its view window on the virtual clock, driven by
// taps on the buttons the window shows. The harness of the tests that play
// through the program; the sheets' own tests keep their stand-ins.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "game/QLMGameFlowController.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/ui/Window.hpp"
#include "support/HeadlessServices.hpp"
#include "support/VirtualTime.hpp"
#include "ui/app/QLMProgram.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMButtonSheetController.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"

class ComposedProgram {
public:
    /// Composes the program on `services` and brings its window to the
    /// front; the start screen has handed over to the main screen.
    ComposedProgram(VirtualTime& time, std::unique_ptr<QLMServices> services,
                    std::shared_ptr<QLMDesktopServices> desktop)
        : time_(time), program(composeProgram(std::move(services), std::move(desktop))) {
        program.application->handle(QLMApplication::Event::shown);
        program.application->handle(QLMApplication::Event::focusGained);
        settle();
    }
    /// Closes the program as the window's close does.
    ~ComposedProgram() {
        program.application->handle(QLMApplication::Event::closing);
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
        program.window->layoutIfNeeded();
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
        ASSERT_TRUE(framesUntil(10, [&] { return isOnScreen(*button->bigRedButton); })) << "no big red button";
        tap(button->bigRedButton);
        ASSERT_TRUE(framesUntil(600, [&] { return popupKey() == "PopupFirstMessageArrived"; }))
            << "no popup after the upload; at " << controller().currentPassageKey();
        const auto popup = sheet<QLMPopupSheetController>(QLMSheet::Identifier::Popup);
        ASSERT_TRUE(popup);
        ASSERT_TRUE(framesUntil(5, [&] { return isOnScreen(*popup->button0->button); }));
        tap(popup->button0->button);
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
    QLMProgram program;
};
