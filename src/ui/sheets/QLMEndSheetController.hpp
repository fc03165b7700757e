#pragma once
// The end screen, shown once the story has ended. One section shows at a
// time, chosen by the stored end-screen state: the epilogue (title and
// headed paragraphs from the popup passage "PopupEpilogue", and
// "Continue"), or the result (six texts from the ending passage, the eye,
// the wheels, and the way back to the epilogue). Its first appearance after
// the ending shakes the screen, activates the end screen and fades the page
// in to the end music.

#include <array>
#include <memory>
#include <vector>

#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/ScrollView.hpp"
#include "platform/ui/StackView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetServices.hpp"

class QLMEndSheetController : public QLMSheet {
public:
    /// Posting to the social service is not offered on this platform.
    static constexpr bool socialSharingAvailable = false;

    explicit QLMEndSheetController(QLMEndServices services);

    /// The controls, for tests and tools to find and look at; the sheet
    /// keeps them. Empty until the view has loaded.
    struct Controls {
        std::shared_ptr<platform::ImageView> eye;
        /// The result's texts.
        std::shared_ptr<platform::Label> headline, body, subheadline, tippsHeadlineLabel, tippsBodyLabel,
            recommendationLabel;
        /// The epilogue's title, its five headings and six paragraphs.
        std::shared_ptr<platform::Label> epilogueEpilogue;
        std::vector<std::shared_ptr<platform::Label>> epilogueHeadlines, epilogueBodies;
        /// The sections, one shown at a time.
        std::shared_ptr<platform::StackView> stackView;
        std::shared_ptr<platform::ImageView> twitterImage;
        /// Sharing, back to the epilogue, continue.
        std::vector<std::shared_ptr<QLMInterfaceButtonView>> buttons;
    };
    Controls controls() const;
    /// The wheels of the result section are turning.
    bool wheelsAreRunning() const { return wheelsRunning; }

    void setupSheet() override;
    void show(bool animated) override;
    void hide(bool animated) override;
    void resetScrollPosition() override { scrollToTop(); }

    virtual void shake();
    virtual void loadEpilogue();
    virtual void showSection(bool visible, int tag);
    virtual void startEyeAnimation();
    virtual void buttonPressed(platform::Control& sender);
    virtual void buttonDown(platform::Control& sender);
    virtual void buttonUp(platform::Control& sender);
    virtual void scrollToTop();
    virtual void startWheels();
    virtual void rotateWheel(const std::shared_ptr<platform::ImageView>& wheel, std::size_t index);
    virtual void eyePressed();
    virtual void scrollToBottom(bool animated);

protected:
    void loadView() override;

private:
    void fillResultLabels();
    void layoutPage();

    const QLMEndServices services_;

    std::shared_ptr<platform::ImageView> eye;
    std::shared_ptr<platform::Label> headline, body, subheadline, tippsHeadlineLabel, tippsBodyLabel,
        recommendationLabel;
    std::shared_ptr<platform::Label> epilogueEpilogue;
    std::shared_ptr<platform::Label> epilogueHeadline0, epilogueHeadline1, epilogueHeadline2, epilogueHeadline3,
        epilogueHeadline4;
    std::shared_ptr<platform::Label> epilogueBody0, epilogueBody1, epilogueBody2, epilogueBody3, epilogueBody4,
        epilogueBody5;
    std::shared_ptr<platform::StackView> stackView;
    std::vector<std::shared_ptr<platform::Label>> epilogueHeadlines;
    std::vector<std::shared_ptr<platform::Label>> epilogueBodies;
    /// The eye's five frames, "endscreenAnimationEye03a" to "...03e".
    const std::array<std::string, 5> eyeFrames{"endscreenAnimationEye03a", "endscreenAnimationEye03b",
                                               "endscreenAnimationEye03c", "endscreenAnimationEye03d",
                                               "endscreenAnimationEye03e"};
    std::shared_ptr<platform::ImageView> twitterImage;
    std::shared_ptr<QLMInterfaceButtonView> button0, button1, button2;
    std::vector<std::shared_ptr<QLMInterfaceButtonView>> buttons;
    const std::vector<QLMSheet::Command> buttonActions{
        *QLMSheet::Command::plain(QLMSheet::Command::Case::sendTweet),
        *QLMSheet::Command::plain(QLMSheet::Command::Case::switchToEpilogue),
        *QLMSheet::Command::plain(QLMSheet::Command::Case::switchToQLMMessage)};
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::ImageView> wheel1, wheel2, wheel3, wheel4, wheel5, wheel6, wheel7, wheel8, wheel9,
        wheel10, wheel11, wheel11b, wheel12;
    std::vector<std::shared_ptr<platform::ImageView>> wheels;
    bool wheelsRunning = false;
    bool stopWheels = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
