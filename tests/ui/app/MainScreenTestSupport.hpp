#pragma once
// The main screen in a window on the virtual clock, over the game flow on
// the built-in story, with stand-in sheets that record what reaches them
// and desktop services that record links and mail.

#include <memory>
#include <string>
#include <vector>

#include "game/QLMGameFlowController.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/ui/Window.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/app/AppShellTestSupport.hpp"
#include "ui/app/QLMMainViewController.hpp"

/// A sheet that only records the actions it is given.
class StubSheet : public QLMSheet {
public:
    explicit StubSheet(Identifier identifier) : identifier_(identifier) {}
    Identifier identifier() const override { return identifier_; }
    Handling handleRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender) override {
        actions.push_back(action.description().substr(0, action.description().find('(')));
        return Handling::NotHandled;
    }
    std::vector<std::string> actions;

private:
    Identifier identifier_;
};

class RecordingServices : public QLMDesktopServices {
public:
    bool mailPossible = true;
    std::vector<std::string> opened;
    std::vector<QLMMailDraft> mails;
    /// What the handlers would report if they failed after starting.
    std::vector<Failed> linkFailures, mailFailures;
    bool openURL(const std::string& url, Failed failed) override {
        opened.push_back(url);
        linkFailures.push_back(std::move(failed));
        return true;
    }
    bool canSendMail() override { return mailPossible; }
    bool composeMail(const QLMMailDraft& draft, Failed failed) override {
        mails.push_back(draft);
        mailFailures.push_back(std::move(failed));
        return true;
    }
};

class MainScreenTest : public AppShellTest {
protected:
    using Identifier = QLMSheet::Identifier;
    using Action = QLMRemoteAction;
    using Sender = QLMRemoteAction::Sender;
    using ErrorCode = QLMRemoteAction::ErrorCode;

    MainScreenTest() { persistence().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS); }

    /// A new game flow and main screen, as at a launch; the story is the
    /// stored one, or the built-in story's start when none is stored.
    void launch() {
        controller = QLMGameFlowController::create(programServices->game());
        controller->remotePlayer->setWatchDelegate({});
        controller->resumeStory([] {});
        settle();
        if (!controller->story()) controller->setStory(TWNPrebuiltStory::story().start());
        sheets.clear();
        std::map<Identifier, QLMMainViewController::SheetFactory> factories;
        for (const auto identifier : {Identifier::Chat, Identifier::Menu, Identifier::Popup, Identifier::Button,
                                      Identifier::Archive, Identifier::CancelTrip, Identifier::Credits, Identifier::End}) {
            factories[identifier] = [this, identifier] {
                auto sheet = std::make_shared<StubSheet>(identifier);
                sheets[identifier] = sheet;
                return sheet;
            };
        }
        screen = QLMMainViewController::create(controller, programServices->mainScreen(), factories, services);
        window = std::make_shared<platform::Window>(platform::Window::kPhoneSize);
        window->setRootViewController(screen);
        settle();
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            platform::runPendingBackgroundWork();
            time.loop().runUntilIdle();
        }
    }
    /// Lets virtual time pass with the loop running.
    void wait(double seconds) {
        time.loop().advance(seconds);
        settle();
    }
    std::optional<ErrorCode> apply(const QLMRemoteAction& action, Sender sender = Sender::IOS) {
        std::optional<ErrorCode> error;
        controller->remotePlayer->apply(action, sender, [&](std::optional<ErrorCode> e) { error = e; });
        settle();
        return error;
    }
    std::string popupKey() const { return screen->displayedPopup() ? screen->displayedPopup()->key : ""; }
    /// Whether the sheet is on screen: its container up and its view shown.
    bool shown(Identifier identifier) const {
        const auto sheet = screen->sheetController(identifier);
        return sheet && !sheet->view()->isHidden() && sheet->view()->alpha() > 0.5;
    }

    std::shared_ptr<QLMGameFlowController> controller;
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    std::map<Identifier, std::shared_ptr<StubSheet>> sheets;
    std::shared_ptr<QLMMainViewController> screen;
    std::shared_ptr<platform::Window> window;
};
