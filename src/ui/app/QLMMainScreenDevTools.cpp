// The main screen's development tools.

#include "ui/app/QLMMainScreenDevTools.hpp"

#include <sstream>

#include "game/LocalizationManager.hpp"
#include "platform/Console.hpp"
#include "ui/app/QLMMainScreenRules.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/app/QLMTranscriptGenerator.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/controls/Look.hpp"

using namespace mainscreen::common;

namespace {

/// The debug passage cycle.
const char* const kDebugPassages[6] = {"99 Prozent",
                                       "Ok Notifications",
                                       "Probiere das n\u00E4chste Exponat",
                                       "Unwahrscheinlich. Such weiter",
                                       "Ja, ja. Ich habe schon verstanden",
                                       "Last"};

}  // namespace

void QLMMainScreenDevTools::build(const std::shared_ptr<platform::View>& root,
                                  const std::shared_ptr<QLMMainViewController>& screen) {
    backButton_ = platform::View::make<platform::Button>(platform::Rect{8, 770, 60, 32});
    backButton_->setTitle("BACK");
    // The press reaches the tools through `owner`, so the handler does not hold on to this object.
    backButton_->addTarget(screen, "debugBack", platform::ControlEvent::TouchUpInside,
                           [](QLMMainViewController& owner) { owner.devTools().stepBack(); });
    root->addSubview(backButton_);
    bugButton_ = platform::View::make<platform::Button>(platform::Rect{307, 770, 60, 32});
    bugButton_->setTitle("BUG");
    bugButton_->addTarget(screen, "debugSendBugMail:", platform::ControlEvent::TouchUpInside,
                          [](QLMMainViewController& owner) {
                              // Debug mode is checked again at press time, since the button may
                              // still be shown after it was switched off.
                              if (owner.persistence().isDebugMode()) owner.devTools().presentBugReportMail();
                          });
    root->addSubview(bugButton_);
    traitsLabel_ = platform::View::make<platform::Label>(platform::Rect{76, 770, 223, 32});
    traitsLabel_->setFontSize(9);
    traitsLabel_->setTextColor(look::caption);
    root->addSubview(traitsLabel_);
}

void QLMMainScreenDevTools::updateControls() {
    const bool debug = screen_.persistence().debugMode();
    backButton_->setHidden(!debug);
    traitsLabel_->setHidden(!debug);
    bugButton_->setHidden(!debug);
    // The alpha is reset whenever the controls are shown, so a BUG button faded elsewhere comes
    // back fully visible.
    if (debug) bugButton_->setAlpha(1.0);
}

void QLMMainScreenDevTools::refreshLabel() {
    auto& flow = screen_.gameFlow();
    std::string text = flow.characterTraitsDescription();
    // The fire date is appended only when the flow has one.
    if (const auto fire = flow.fireDate()) text += " " + TWNDate::standardDescription(*fire);
    traitsLabel_->setText(text);
}

void QLMMainScreenDevTools::stepBack() {
    // The completion may run after the tools are gone; it captures `this` but touches nothing
    // unless `alive_` still exists.
    std::weak_ptr<const bool> alive = alive_;
    screen_.gameFlow().performDebugAction(1, [this, alive] {
        if (!alive.expired()) screen_.didPerformDebugAction(1);
    });
}

void QLMMainScreenDevTools::startAutoplay() {
    // Any running timer is stopped first, so repeated starts leave only one autoplay timer.
    if (const auto timer = autoplayTimer_.lock()) timer->invalidate();
    autoplayTimer_ = timers_.every(3.0, [this](platform::Timer&) { autoplayTap(); });
}

// Only a weak handle is kept, so autoplay counts as running exactly while the timer object lives.
bool QLMMainScreenDevTools::autoplaying() const { return !autoplayTimer_.expired(); }

void QLMMainScreenDevTools::autoplayTap() {
    const auto chat = std::dynamic_pointer_cast<QLMChatSheetController>(screen_.sheetController(Identifier::Chat));
    if (!chat) return;
    // Picks one of the three answer places, 0 to 2, with equal chance.
    const int slot = std::uniform_int_distribution<int>(0, 2)(random_);
    const auto answer = chat->shownAnswerButton(slot);
    // A button on its way in, or already pressed, is left alone.
    if (!answer || !answer->isEnabled() || answer->alpha() != 1.0) return;
    // Down before pressed, in that order, as a finger's press would come.
    chat->buttonDown(slot);
    chat->buttonPressed(slot);
}

void QLMMainScreenDevTools::playWholeStory() {
    // A restart, then the whole story played in one go.
    std::weak_ptr<const bool> alive = alive_;
    // Action 0 restarts the story; the transcript is generated only once it has finished.
    screen_.gameFlow().performDebugAction(0, [this, alive] {
        if (!alive.expired()) generateTranscript();
    });
}

void QLMMainScreenDevTools::generateTranscript() {
    std::ostringstream out;
    // Built in a string first, then printed one console line per transcript line.
    transcript::generate(screen_.gameFlow(), out, random_);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) platform::console(line);
}

void QLMMainScreenDevTools::presentBugReportMail() {
    // Debug mode is checked here as well, because callers other than the BUG button reach this.
    if (!screen_.persistence().isDebugMode()) return;
    if (!screen_.services().canSendMail()) {
        screen_.showMailDeliveryFailure();
        return;
    }
    auto& flow = screen_.gameFlow();
    QLMMailDraft draft;
    draft.recipients = {bugReportAddress};
    draft.subject = mainscreen::bugReportSubject(screen_.localization().languageCode(), flow.currentPassageKey());
    const auto chat = screen_.sheetController(Identifier::Chat);
    // Without a chat sheet the body carries an empty chat text.
    draft.body = mainscreen::bugReportBody(chat ? chat->asVoiceOverText() : "", flow.valueDict(), flow.bugReportText(),
                                           flow.historyText());
    screen_.composeMail(draft);
}

void QLMMainScreenDevTools::jumpToNextPassage() {
    const int index = nextPassageIndex_;
    // An index outside 0 to 5 switches nothing, but the chat is reloaded anyway.
    if (index >= 0 && index < 6) screen_.gameFlow().switchToPassage(kDebugPassages[index]);
    screen_.reloadChat(false);
    // Wraps around: after "Last" (index 5) the next jump goes to index 0.
    nextPassageIndex_ = (index + 1) % 6;
}
