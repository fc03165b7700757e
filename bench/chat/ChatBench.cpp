// The chat sheet's cost on the main loop, views and layout included, with
// the settings in a fresh folder and time on a virtual clock:
//
// - BM_NextElement: one paced step that shows the next message, in a
//   passage of 200 elements that have all been shown already (the step
//   count, the queue and the look-ahead see all of them), followed by the
//   layout pass the window makes before it draws.
// - BM_ReplayAfterReload: showing again, after a launch, a passage of 30
//   elements that was already seen: everything comes back at once, within
//   the call, then the layout pass.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/QLMGameFlowController.hpp"
#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ui/Window.hpp"
#include "story/state/TWNStory.hpp"
#include "support/IsolatedSettings.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using OutputElement = TWNPassage::OutputElement;
using IE = ChatShowCoordinator::InterfaceElement;

struct ChatOnVirtualTime {
    ChatOnVirtualTime() {
        platform::RunLoop::main().setClock(clock);
        GeneralPersistence::shared().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        GeneralPersistence::shared().setUiState(QLMUIState::chat);
        window.setRootViewController(sheet);
        window.layoutIfNeeded();
    }
    ~ChatOnVirtualTime() { platform::RunLoop::main().setClock(nullptr); }

    IsolatedSettings settings;
    // The program's services, made afresh as its root makes them.
    std::unique_ptr<QLMServices> services = std::make_unique<QLMServices>();
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::Window window;
    std::shared_ptr<QLMChatSheetController> sheet = QLMChatSheetController::create(services->chat());
};

void BM_NextElement(benchmark::State& state) {
    ChatOnVirtualTime chat;
    auto& coordinator = chat.sheet->showCoordinator();
    coordinator.setDelegate(chat.sheet);
    coordinator.prepare(true, 1);
    const std::string text = "The lights in the corridor flicker again and I hear steps behind the door.";
    for (int i = 0; i < 200; ++i)
        coordinator.enqueue({i % 3 == 0 ? IE::message(i % 8) : IE::invisible(),
                             i % 3 == 0 ? OutputElement::text(text) : OutputElement::delaySeconds(0)});
    coordinator.setDisplayedElementCount(0);
    coordinator.start(false, "Round\u00a7\u00a7\u00a71", 1);  // all 200 shown at once
    chat.window.layoutIfNeeded();

    int slot = 0;
    for (auto _ : state) {
        state.PauseTiming();
        coordinator.enqueue({IE::message(slot), OutputElement::text(text)});
        coordinator.enqueue({IE::message((slot + 1) % 8), OutputElement::text(text)});
        chat.sheet->controls().messages[static_cast<std::size_t>(slot)]->hide(false, [] {});
        state.ResumeTiming();
        coordinator.interfaceTimerFired();
        chat.window.layoutIfNeeded();
        state.PauseTiming();
        coordinator.reset();
        platform::RunLoop::main().advance(1);  // the reveal and the typing ahead run out, untimed
        slot = (slot + 1) % 8;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NextElement)->Unit(benchmark::kMicrosecond);

/// A chapter with one passage of 30 elements: eight messages, nineteen
/// delays and three answers.
std::string thirtyElementSource() {
    std::string passage;
    for (int i = 0; i < 19; ++i) {
        if (i < 8) passage += "Message " + std::to_string(i) + ": still no signal on the platform, the lights are out.\n";
        passage += "(delay:1)\n";
    }
    passage += "[[Wait-&gt;Next]]\n[[Run-&gt;Next]]\n[[Hide-&gt;Next]]";
    return "<tw-storydata name=\"System\" startnode=\"1\"><tw-passagedata pid=\"1\" name=\"Note\" tags=\"\">-"
           "</tw-passagedata></tw-storydata><tw-storydata name=\"Chapter\" startnode=\"1\">"
           "<tw-passagedata pid=\"1\" name=\"Start\" tags=\"\">" +
           passage + "</tw-passagedata><tw-passagedata pid=\"2\" name=\"Next\" tags=\"\">Bye.</tw-passagedata>"
                     "</tw-storydata>";
}

void BM_ReplayAfterReload(benchmark::State& state) {
    ChatOnVirtualTime chat;
    auto controller = QLMGameFlowController::create(chat.services->game());
    controller->setStory(TWNStory::fromSource(thirtyElementSource(), "EN").start());
    controller->setChatStarted(true);
    chat.sheet->setDataSource(std::static_pointer_cast<UserActionDataSource>(controller));
    chat.sheet->activate(true);
    platform::RunLoop::main().advance(120);  // seen to the end
    chat.window.layoutIfNeeded();
    if (chat.sheet->showCoordinator().displayedElementCount() < 31) state.SkipWithError("passage not shown");

    for (auto _ : state) {
        state.PauseTiming();
        chat.sheet->deactivate(true);
        chat.sheet->showCoordinator().hideAll(false, 8, 3);  // a launch starts with every slot hidden
        platform::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
        chat.sheet->activate(true);
        chat.window.layoutIfNeeded();
    }
    state.counters["elements"] = static_cast<double>(chat.sheet->showCoordinator().displayedElementCount());
}
BENCHMARK(BM_ReplayAfterReload)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
