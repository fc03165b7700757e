// The keyboard on the code wheels and the game's voice in the screen
// reader mode: what it says for the focused control and the screens'
// announcements, and that it never cuts the chat's speech off.

#include <string>
#include <vector>

#include "platform/media/RecordingSpeech.hpp"
#include "ui/CodeEntryAndMenuBench.hpp"
#include "ui/controls/QLMScreenReaderSpeech.hpp"
#include "ui/sheets/QLMCancelTripSheetController.hpp"

namespace {

using platform::Key;
using platform::KeyPress;

class ScreenReaderTest : public SheetBench {
protected:
    ScreenReaderTest() : SheetBench(ScreenReader::On) { speech->attach(sharedWindow); }
    ~ScreenReaderTest() override {
        platform::Accessibility::setListener(nullptr);
        platform::Accessibility::setRunningListener(nullptr);
    }
    std::shared_ptr<QLMCancelTripSheetController> openWheels() {
        GeneralPersistence::shared().setEnteredCode("A\u2013C\u2013A\u2013A\u2013A");
        auto sheet = mount(std::make_shared<QLMCancelTripSheetController>(programServices->cancelTrip()));
        sheet->show(false);
        run(0.3);
        return sheet;
    }
    /// The texts handed to the voice so far.
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        if (const auto synthesizer = recording()) {
            for (const auto& utterance : synthesizer->utterances()) texts.push_back(utterance.text);
        }
        return texts;
    }
    std::shared_ptr<platform::media::RecordingSpeechSynthesizer> recording() const {
        return std::static_pointer_cast<platform::media::RecordingSpeechSynthesizer>(speech->synthesizer());
    }
    std::size_t stops() const { return recording() ? recording()->stops().size() : 0; }
    void key(Key key, bool shift = false) {
        window.keyDown({key, shift, false});
        window.keyUp({key, shift, false});
    }

    std::shared_ptr<platform::Window> sharedWindow{&window, [](platform::Window*) {}};
    std::shared_ptr<platform::media::RecordingSpeechEngine> voices =
        std::make_shared<platform::media::RecordingSpeechEngine>();
    bool chatSpeaking = false;
    std::shared_ptr<QLMScreenReaderSpeech> speech =
        QLMScreenReaderSpeech::create(voices, programServices->persistence, programServices->localization,
                                      [this] { return chatSpeaking; });
};

TEST_F(ScreenReaderTest, TabThroughTheWheelsSpeaksEachControlInTheInterfaceLanguage) {
    const auto sheet = openWheels();
    const auto controls = sheet->controls();
    std::vector<std::shared_ptr<platform::View>> expectedOrder(controls.letterButtons.begin(), controls.letterButtons.end());
    // The arrows sit in a row above the submit button.
    for (const auto& view : {sheet->controls().previous, sheet->controls().next, sheet->controls().submit}) expectedOrder.push_back(view->button);
    EXPECT_EQ(window.keyboardFocus().focusableViews(), expectedOrder);

    for (int i = 0; i < 8; ++i) key(Key::Tab);
    EXPECT_EQ(spoken(), (std::vector<std::string>{
                            "A: Code element 1. Changes letter", "C: Code element 2. Changes letter",
                            "A: Code element 3. Changes letter", "A: Code element 4. Changes letter",
                            "A: Code element 5. Changes letter", "Next code element", "Previous code element",
                            "SUBMIT"}));
    // Each new focus cut off the label before it (the chat was silent).
    EXPECT_EQ(stops(), 7u);
    ASSERT_TRUE(recording());
    const auto utterance = recording()->utterances().front();
    ASSERT_TRUE(utterance.voice.has_value());
    EXPECT_EQ(utterance.voice->language, "en-US");
    EXPECT_FLOAT_EQ(utterance.volume, 1.0f) << "whatever the game's own speech volume";

    // In this mode a letter button selects its position and turns it on.
    key(Key::Tab);  // back to the first position
    key(Key::Tab);
    key(Key::Enter);
    EXPECT_EQ(sheet->currentLetterIndex(), 1);
    EXPECT_EQ(sheet->enteredCode().letters()[1], "D");
}

TEST_F(ScreenReaderTest, ArrowKeysTurnTheSelectedWheelAndMoveBetweenPositions) {
    platform::Accessibility::setVoiceOverRunning(false);
    const auto sheet = openWheels();
    struct Case {
        const char* name;
        std::vector<int> steps;  // +1 and -1 turn the wheel, 0 moves on to the next position
        std::vector<std::string> letters;
        int position;
    };
    const std::vector<Case> cases = {
        {"one letter on", {+1}, {"B", "C", "A", "A", "A"}, 0},
        {"back past the first letter wraps", {-1}, {"H", "C", "A", "A", "A"}, 0},
        {"next position keeps the letter", {+1, 0, +1}, {"B", "D", "A", "A", "A"}, 1},
        {"a full turn", {1, 1, 1, 1, 1, 1, 1, 1}, {"A", "C", "A", "A", "A"}, 0},
    };
    for (const auto& c : cases) {
        sheet->enteredCode().setCode("A\u2013C\u2013A\u2013A\u2013A");
        sheet->setCurrentLetterIndex(0);
        run(2);
        for (int step : c.steps) {
            if (step == 0) {
                sheet->buttonTapped(2);
            } else {
                sheet->stepWheelLetter(step);
            }
            run(0.5);
        }
        EXPECT_EQ(sheet->enteredCode().letters(), c.letters) << c.name;
        EXPECT_EQ(sheet->currentLetterIndex(), c.position) << c.name;
    }
    // While a code is being sent the wheel stays.
    sheet->buttonTapped(0);  // the submit tap starts the hand-over
    sheet->stepWheelLetter(1);
    EXPECT_EQ(sheet->enteredCode().letters()[0], "A");
}

TEST_F(ScreenReaderTest, AnnouncementsQueueAndOnlyTheNewestLabelWaits) {
    const auto sheet = openWheels();
    platform::Accessibility::announce("Code entry");
    platform::Accessibility::post(platform::AccessibilityNotification::ScreenChanged, nullptr, "Menu");
    key(Key::Tab);
    key(Key::Tab);
    // Nothing was cut: the announcement speaks, the screen's name and the
    // last label wait; the first label was replaced while waiting.
    EXPECT_EQ(spoken(), (std::vector<std::string>{"Code entry"}));
    run(5);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"Code entry", "Menu", "C: Code element 2. Changes letter"}));
    EXPECT_EQ(stops(), 0u);
}

TEST_F(ScreenReaderTest, ALabelNeverCutsTheChatsSpeechOff) {
    const auto sheet = openWheels();
    chatSpeaking = true;
    key(Key::Tab);
    key(Key::Tab);
    key(Key::Tab);
    EXPECT_EQ(stops(), 0u);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"A: Code element 1. Changes letter"}));
    run(5);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"A: Code element 1. Changes letter",
                                                  "A: Code element 3. Changes letter"}));
}

TEST_F(ScreenReaderTest, AChangedLayoutMovesTheFocusAndSpeaksIt) {
    const auto sheet = openWheels();
    platform::Accessibility::post(platform::AccessibilityNotification::LayoutChanged, sheet->controls().next);
    EXPECT_EQ(window.keyboardFocus().focused(), sheet->controls().next->button);
    // The arrow pointing right reads "Previous code element" (the button
    // views' fixed labels).
    EXPECT_EQ(spoken(), (std::vector<std::string>{"Previous code element"}));
}

TEST_F(ScreenReaderTest, WithoutTheScreenReaderNothingIsSpokenAndTurningItOffMidSentenceStops) {
    const auto sheet = openWheels();
    platform::Accessibility::setVoiceOverRunning(false);
    key(Key::Tab);
    platform::Accessibility::announce("Code entry");
    platform::Accessibility::post(platform::AccessibilityNotification::LayoutChanged, sheet->controls().next);
    EXPECT_EQ(spoken(), std::vector<std::string>{});
    EXPECT_EQ(window.keyboardFocus().focused(), sheet->controls().letterButtons[0]) << "the screen reader's cursor stays put";

    platform::Accessibility::setVoiceOverRunning(true);
    key(Key::Tab);
    platform::Accessibility::announce("Code entry");
    ASSERT_EQ(spoken().size(), 1u);
    platform::Accessibility::setVoiceOverRunning(false);  // while the label is spoken
    EXPECT_EQ(stops(), 1u);
    EXPECT_TRUE(recording()->pending().empty());
    run(5);
    key(Key::Tab);
    platform::Accessibility::setVoiceOverRunning(true);
    platform::Accessibility::setVoiceOverRunning(false);
    run(5);
    EXPECT_EQ(spoken().size(), 1u) << "nothing waiting came back";
}

}  // namespace
