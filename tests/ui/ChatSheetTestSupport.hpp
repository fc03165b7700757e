#pragma once
// The chat sheet in a window, against the real game flow on the fixture
// story of tests/ui/fixtures/chat-story.html, with a stand-in for the main
// screen: it passes every action of the interface phase to the sheet,
// records the sheet's commands, and activates the chat again 0.2 s after an
// answer. (The main screen also hides the chat in between; the tests of the
// composed program in tests/ui/app play that.)

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/LocalNotifications.hpp"
#include "platform/ui/Window.hpp"
#include "story/state/TWNStory.hpp"
#include "support/HeadlessServices.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/GeneralPersistence.hpp"

class ChatHost : public QLMSheetDelegate, public QLMRemotePlayerDelegate {
public:
    std::weak_ptr<QLMChatSheetController> chat;
    std::vector<QLMRemoteAction> actions;
    std::vector<std::string> commands;
    bool schedulesNotification = true;

    void sheetButtonPressed(QLMSheet::Identifier, int) override { throw QLMRemoteAction::ErrorCode::notImplemented; }
    void handleCommand(const QLMSheet::Command& command) override { commands.push_back(command.printedForm()); }
    bool scheduleNewMessagesNotification() override { return schedulesNotification; }
    int numberOfAnswers() override { return 0; }

    QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender,
                                        QLMRemoteAction::Phase phase) override {
        if (phase != QLMRemoteAction::Phase::DuringInterface) throw QLMRemoteAction::ErrorCode::wrongInterfacePhase;
        actions.push_back(action);
        auto sheet = chat.lock();
        if (!sheet) return action;
        sheet->handleRemoteAction(action, sender);
        if (action.as<QLMRemoteAction::TappedLink>())
            BKFConvenience::delay(0.2, [sheet] { sheet->activateDeferred(true); });
        return action;
    }
    template <class T>
    int count() const {
        int n = 0;
        for (const auto& a : actions) n += a.as<T>() ? 1 : 0;
        return n;
    }
};

class ChatSheetTest : public ::testing::Test {
protected:
    ChatSheetTest() {
        persistence().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        persistence().setUiState(QLMUIState::chat);
        controller->remotePlayer->setIosDelegate(host);
        controller->remotePlayer->setWatchDelegate({});
        makeSheet();
    }
    ~ChatSheetTest() override {
        // Animations still running keep their views until they have ended
        // and been looked at: let them end, then look.
        time.loop().advance(2);
        if (window) dropEndedAnimations(*window->rootView());
    }

    static void dropEndedAnimations(const platform::View& view) {
        view.hasAnimations();
        for (const auto& subview : view.subviews()) dropEndedAnimations(*subview);
    }
    /// A new sheet in a new window, as after a launch.
    void makeSheet() {
        window = std::make_unique<platform::Window>();
        sheet = QLMChatSheetController::create(programServices->chat());
        sheet->setDataSource(std::static_pointer_cast<UserActionDataSource>(controller));
        sheet->setDelegate(host);
        host->chat = sheet;
        window->setRootViewController(sheet);
        window->layoutIfNeeded();
    }

    static TWNStory fixtureStory(const std::string& longMessage = "A long message.") {
        std::ifstream file(std::string(QLM_TEST_DATA_DIR) + "/ui/fixtures/chat-story.html");
        std::stringstream text;
        text << file.rdbuf();
        std::string source = text.str();
        source.replace(source.find("LONG_MESSAGE"), 12, longMessage);
        return TWNStory::fromSource(source, "EN");
    }
    /// The story at the passage, in the chat.
    void startAt(const std::string& name, const std::string& longMessage = "A long message.") {
        controller->setStory(fixtureStory(longMessage).start().switchToPassage(name + "\u00a7\u00a7\u00a71"));
        controller->setChatStarted(true);
    }
    void settle(double seconds = 0) {
        platform::runPendingBackgroundWork();
        time.loop().advance(seconds);
        platform::runPendingBackgroundWork();
        time.loop().runUntilIdle();
    }
    void tap(const std::shared_ptr<QLMButtonView>& button) {
        window->layoutIfNeeded();
        const auto frame = button->frame();
        auto superview = button->superview();
        window->tap(superview->convertToRoot(frame.center()));
    }
    /// The sheet's bubble in message slot `slot`, and its answer button in
    /// button slot `slot`.
    std::shared_ptr<QLMMessageView> message(int slot) const { return sheet->controls().messages.at(slot); }
    std::shared_ptr<QLMButtonView> answerButton(int slot) const { return sheet->controls().buttons.at(slot); }
    /// The bubble's state and text ("text: Hello?").
    static std::string bubble(const std::shared_ptr<QLMMessageView>& view) {
        using S = QLMMessageView::ViewState;
        if (view->isHidden() || view->viewState == S::hidden) return "hidden";
        if (view->viewState == S::typing) return "typing";
        if (view->viewState == S::image) return "image: " + view->imageName;
        return "text: " + plain(view->labelText);
    }
    /// The bubble's text without the soft hyphens, the closing no-break
    /// space and the blank the bubble adds.
    static std::string plain(std::string text) {
        for (auto at = text.find("\u00ad"); at != std::string::npos; at = text.find("\u00ad")) text.erase(at, 2);
        for (const std::string end : {" ", "\u00a0"})
            if (text.ends_with(end)) text.erase(text.size() - end.size());
        return text;
    }
    static std::string button(const std::shared_ptr<QLMButtonView>& view) {
        if (view->isHidden()) return "hidden";
        return std::string(rawValue(view->type())) + ": " + view->text();
    }
    GeneralPersistence& persistence() { return *programServices->persistence; }

    VirtualTime time;
    IsolatedSettings settings;
    std::shared_ptr<platform::RecordingLocalNotifications> notifications =
        std::make_shared<platform::RecordingLocalNotifications>();
    std::unique_ptr<QLMServices> programServices = headlessServices(notifications);
    std::shared_ptr<QLMGameFlowController> controller = QLMGameFlowController::create(programServices->game());
    std::shared_ptr<ChatHost> host = std::make_shared<ChatHost>();
    std::unique_ptr<platform::Window> window;
    std::shared_ptr<QLMChatSheetController> sheet;
};
