#pragma once
// The code-entry sheet: five code positions, a letter wheel turned by the
// finger in 45° snaps, previous/next buttons and a submit button. The code
// being entered lives in the sheet's own code object, kept in step with the
// stored "EnteredCode"; a submission goes to the delegate as
// blockInteraction, submittedCode and unblockInteraction. The sheet judges
// nothing and takes part in no remote action.

#include <memory>
#include <vector>

#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "story/engine/TWNCancelTripCode.hpp"
#include "ui/controls/QLMButtonView.hpp"
#include "ui/sheets/QLMCodeWheel.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetServices.hpp"

class QLMCancelTripSheetController : public QLMSheet {
public:
    explicit QLMCancelTripSheetController(QLMCancelTripServices services);

    /// The controls, for tests and tools to find and look at; the sheet
    /// keeps them. Empty until the view has loaded.
    struct Controls {
        std::vector<std::shared_ptr<platform::Button>> letterButtons;
        std::vector<std::shared_ptr<platform::ImageView>> letterBackgrounds;
        std::vector<std::shared_ptr<platform::Label>> letterLabels;
        std::shared_ptr<QLMButtonView> submit, previous, next;
        /// The wheel's discs.
        std::shared_ptr<platform::ImageView> disc1a, disc1b, disc1c, disc2a, disc3a, disc4a, disc4b, disc4c, disc4d;
        std::shared_ptr<platform::ImageView> decoLeft, decoRight;
    };
    Controls controls() const;

    /// The code being entered, synchronised with the settings store.
    TWNCancelTripCode& enteredCode() const { return *enteredCode_; }
    /// The pool letter the wheel shows.
    int wheelLetterIndex() const { return currentWheelLetterIndex_; }
    /// From a submit tap until the code has been handed over.
    bool isSending() const { return sending_; }

    /// The selected code position, 0 … 4.
    int currentLetterIndex() const { return currentLetterIndex_; }
    /// Wraps the value into 0 … 4 (−1 is position 4) and turns the wheel to
    /// the letter stored there.
    void setCurrentLetterIndex(int index);

    Identifier identifier() const override { return Identifier::CancelTrip; }
    void show(bool animated) override;
    void hide(bool animated) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    /// The side decorations need more than 320 points of width.
    void viewWillTransitionToSize(platform::Size size);

    void updateDisplay();
    /// Submit (0), previous (1) and next (2), as their buttons do.
    void buttonTapped(int tag);
    /// The keyboard's wheel: turns the selected position's letter by
    /// `steps` pool letters (wrapping) and the wheel with it.
    void stepWheelLetter(int steps);

protected:
    void loadView() override;

private:
    std::shared_ptr<QLMCancelTripSheetController> sharedSelf();
    /// Places the views by constraints to the sheet's middle and top.
    void placeElements(const std::shared_ptr<platform::View>& root);
    void setWheelAngle(double angle);
    /// The letters of a complete code whose letters the wheel can show
    /// (blanks stand for letters not entered yet).
    bool codeIsWellFormed(const std::vector<std::string>& letters) const;

    // The wheel drag: every touch that reaches the sheet (not one of its
    // buttons) turns the wheel. A cancelled touch ends like a lifted one.
    void touchesBegan(const platform::Touch& touch);
    void touchesMoved(const platform::Touch& touch);
    void touchesEnded(const platform::Touch& touch);
    void touchesCancelled(const platform::Touch& touch);

    void setupCodeEntry();
    void rotateWheelToCurrentLetter(bool animated);
    void updateButtons();
    void updateLetterAccessibility();
    void playWheelClick(bool allowRepeat);
    void turnWheel(double angle, double duration);
    codewheel::Stop snappedWheelPosition() const;
    void commitWheelLetter();
    void endSending();

    void buttonLetterPressed(platform::Control& sender);
    void buttonDown(platform::Control& sender);
    void buttonUp(platform::Control& sender);
    void buttonPressed(platform::Control& sender);

    const QLMCancelTripServices services_;

    // Layout elements, made by the sheet's layout when its view loads.
    std::shared_ptr<platform::Label> letter0Label, letter1Label, letter2Label, letter3Label, letter4Label;
    std::shared_ptr<platform::ImageView> letter0Bg, letter1Bg, letter2Bg, letter3Bg, letter4Bg;
    std::shared_ptr<platform::ImageView> disc1a, disc1b, disc1c, disc2a, disc3a, disc4a, disc4b, disc4c, disc4d;
    std::shared_ptr<platform::ImageView> decoLeft, decoRight;
    std::shared_ptr<QLMButtonView> button, buttonLeft, buttonRight;
    std::shared_ptr<platform::Button> buttonLetter0, buttonLetter1, buttonLetter2, buttonLetter3, buttonLetter4;

    std::vector<std::shared_ptr<platform::Button>> letterButtons;
    std::vector<std::shared_ptr<platform::ImageView>> letterBGs;
    std::vector<std::shared_ptr<platform::Label>> letterLabels;
    std::shared_ptr<TWNCancelTripCode> enteredCode_ = std::make_shared<TWNCancelTripCode>(true);
    /// Submit, previous and next, by the tag of their inner buttons.
    std::vector<std::shared_ptr<QLMButtonView>> buttons;
    /// Where the current touch began, in the sheet view's coordinates.
    platform::Point startPos;
    /// Wheel angle (radians) when the current touch began.
    double currentAngle = 0;
    /// Angle (radians) swept by the current touch around the wheel centre.
    double angleDelta = 0;
    int currentWheelLetterIndex_ = 0;
    bool sending_ = false;
    int currentLetterIndex_ = 0;
};
