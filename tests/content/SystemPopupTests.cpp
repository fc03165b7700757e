// The popups of story 0 as the program builds them from the built-in
// content: headline, body, captions, platforms and button look.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "game/PopupData.hpp"
#include "story/state/TWNPrebuiltStory.hpp"

namespace {

// One popup as the English test expects it. `caption` is compared with the popup's whole button
// text, so two buttons appear as one string joined by "§" (e.g. "Don’t Cancel§Cancel Trip"). A
// lone "-" is used for the watch-only and end popups. `iOS` and `watch` are compared with
// showsOnIOS and showsOnWatch, and `look` with the popup's button type.
struct ExpectedPopup {
    std::string name;
    std::string headline;
    // "{$name}" stands for the value of that story variable.
    std::vector<std::string> body;
    std::string caption;
    bool iOS;
    bool watch;
    QLMButtonType look;
};

// The expectations live in a function-local static, built on first call and returned by reference,
// so both tests walk the same list. Each entry is built and checked by its own name, so the order
// of the list does not matter. An empty `body` (as for PopupSubmittedCheatNPNPN) expects an empty
// popup body.
const std::vector<ExpectedPopup>& englishPopups() {
    using B = QLMButtonType;
    static const std::vector<ExpectedPopup> popups{
        {"PopupBooked", "Note", {"Your grace period has ended."}, "Okay", true, true, B::GreenSmall},
        {"PopupTimeRunsOut0", "Warning!", {"Your grace period to cancel your trip will end in a few hours. "}, "Okay",
         true, true, B::RedSmall},
        {"ProcessingReservation", "Establishing connection…",
         {"Validating input data…", "Generating cancellation code…", "Transmitting data…", "Feeding cat…",
          "Sending confirmation…"},
         "Congratulations!§Reservation successful", true, false, B::BlackSmall},
        {"PopupResetCancelTrip1", "Warning!",
         {"You have entered a valid cancellation code.", "Do you really want to cancel your trip?"},
         "Don’t Cancel§Cancel Trip", true, true, B::RedSmall},
        {"PopupResetCancelTrip2", "Warning!",
         {"We urge you not to do this.",
          "Quillmere assumes no liability for any severe changes in current or future events.",
          "This cancellation cannot be undone."},
         "Don’t Cancel§Cancel Trip", true, true, B::RedSmall},
        {"PopupSubmittedCheatWaitCodeAfterOnePlay", "Synched Speed Option",
         {"Your messages are routed over the radio network.",
          "This option tries to synch times between sender and receiver in different transtemporal time zones.",
          "Enter {$AUTOcheatNoWaitAfterOnePlay} to turn on the Hyperlapse Speed Option."},
         "Okay", true, true, B::GreenSmall},
        {"PopupSwipeMode", "Swipe Mode",
         {"This is a mode that allows you to play without looking at the display.",
          "You can listen to the text and input your answers via swipe gestures.",
          "You can return to the menu by swiping up."},
         "Ok", true, false, B::GreenSmall},
        {"PopupSubmittedCheatNoWaitCodeAfterOnePlay", "Hyperlapse Speed Option",
         {"Your messages will be routed via the black hole near the binary star system V404 Cygni.",
          "This option causes time dilation between senders and receivers in different transtemporal time zones.",
          "Enter {$AUTOcheatWaitAfterOnePlay} to deactivate."},
         "Okay", true, true, B::GreenSmall},
        {"PopupNewMessagesArrived", "Notification", {"New messages available"}, "Not now§View new messages", true,
         false, B::GreenSmall},
        {"PopupTimeRunsOut1", "Warning!", {"Your grace period to cancel your trip will soon end."}, "Okay", true, true,
         B::RedSmall},
        {"PopupSubmittedCheatNoWaitCode", "Hyperlapse Speed Option",
         {"Your messages will be routed via the black hole near the binary star system V404 Cygni.",
          "This option causes time dilation between senders and receivers in different transtemporal time zones.",
          "Enter {$AUTOcheatWait} to deactivate."},
         "Okay", true, true, B::GreenSmall},
        {"PopupResetCancelTrip0", "Error 503",
         {"A connection to our validation servers could not be established due to an unauthorized attack on our "
          "network.",
          "Please be patient and try again later.", "There is nothing to worry about."},
         "Okay", true, true, B::RedSmall},
        {"PopupCheatCodesAfterOnePlay", "Attention!",
         {"From now on, you can disable wait times by entering the code", "{$AUTOcheatNoWaitAfterOnePlay}"}, "Okay",
         true, true, B::GreenSmall},
        {"PopupSubmittedCheatKmkm", "Ha ha!", {"Yes, very funny."}, "Okay", true, true, B::RedSmall},
        {"PopupSubmittedCorrectCode", "Caution!",
         {"You have successfully canceled your trip.", "We regret you decided against traveling with Quillmere."},
         "Okay", true, true, B::GreenSmall},
        {"ProcessingReservationWatch", "Reservation",
         {"Establishing connection", "Validating input data", "Generating cancellation code", "Transmitting data",
          "Feeding cat", "Sending confirmation"},
         "-", false, true, B::BlackSmall},
        {"PopupSubmittedCheatWaitCode", "Synched Speed Option",
         {"Your messages are routed over the radio network.",
          "This option tries to synch times between sender and receiver in different transtemporal time zones.",
          "Enter {$AUTOcheatNoWait} to turn on the Hyperlapse Speed Option."},
         "Okay", true, true, B::GreenSmall},
        {"PopupTimeRunsOut2", "Warning!", {"Your grace period to cancel your trip is about to end."}, "Okay", true,
         true, B::RedSmall},
        {"PopupReset", "Warning!", {"This will restart the app and delete all your progress.", "Are you sure?"},
         "No, keep playing§Yes, reset app", true, false, B::RedSmall},
        {"PopupFirstMessageArrived", "Chat Request", {"Another “Quillmere” user wants to get in touch with you."},
         "View messages", true, true, B::GreenSmall},
        {"PopupTimeRunsOutLong", "Warning!",
         {"Your booking will soon become binding. Cancellation will then become impossible."}, "Okay", true, true,
         B::RedSmall},
        {"PopupAskForNotifications", "Attention!", {"You can activate notifications on your iPhone."}, "Okay", false,
         true, B::GreenSmall},
        {"PopupSubmittedCheatDebugModeOn", "Developer Mode", {"Developer Mode turned on"}, "Ok", true, false,
         B::BlackSmall},
        {"PopupSubmittedCheatRSTSR", "Software Failure.",
         {"Press left mouse button to continue.", "Guru Meditation #0100000C.000FE80"}, "Okay", true, true,
         B::RedSmall},
        {"PopupResetReally?", "Warning!", {"Are you sure?"}, "No, keep playing§Yes, reset app", true, false,
         B::RedSmall},
        // Shown on the phone too: the code is entered there.
        {"PopupSubmittedWrongCode", "Error!",
         {"The cancellation code is incorrect.", "Consult your confirmation email and enter the code again."}, "Okay",
         true, true, B::RedSmall},
        {"PopupSubmittedCheatDebugModeOff", "Developer Mode", {"Developer Mode turned off"}, "Ok", true, false,
         B::BlackSmall},
        {"PopupSubmittedCheatNPNPN", "Protocol 780801 activated", {}, "Okay§Panic", true, true, B::RedSmall},
        {"PopupMailDeliveryFailure", "Warning!",
         {"Our email support is currently unavailable.", "Please check your network and other stuff like that…"},
         "Okay", true, false, B::RedSmall},
        {"PopupWatchEnd", "The end is near.",
         {"Please open the app on your iPhone. A message from Quillmere is waiting for you."}, "-", false, true,
         B::GreenSmall},
        {"PopupSubmittedIncompleteCode", "Error!",
         {"The code entered is incomplete.", "Consult your confirmation email and enter the code again."}, "Okay",
         true, true, B::RedSmall},
        {"ReservationSucceededWatch", "Congratulations!", {"Reservation successful"}, "Okay", false, true,
         B::GreenSmall},
        {"PopupSubmittedCheatLLLLL", "Warning!",
         {"The cancellation code ", "{$AUTOcheatLLLLL} ", "is for crypto experts only.", "Because you tried the code",
          "{$AUTOcheatLLLLL}", "it is very likely that you are no crypto expert."},
         "Okay", true, true, B::RedSmall},
    };
    return popups;
}

// Body lines of the German twins, where they differ from the English count.
int germanBodyLineDifference(const std::string& name) {
    // The German test compares its body line count with the English count plus this number. For
    // example, PopupSubmittedCheatLLLLL has six English lines, so its German twin must have 6 +
    // (-2) = 4. Every name not listed here expects the same count.
    if (name == "PopupResetCancelTrip0" || name == "PopupCheatCodesAfterOnePlay") {
        return 1;
    }
    if (name == "PopupSubmittedCheatLLLLL") {
        return -2;
    }
    return 0;
}

// The popup of a story-0 passage as the game flow builds it: a copy of the
// built-in story switched to the passage, in the given language.
struct Built {
    // The popup as PopupData::fromStory returns it, with no extra argument text and no optional
    // value.
    PopupData popup;
    // The switched story's variables, kept so that "{$name}" placeholders can be filled with what
    // the story holds after the switch rather than with the values set beforehand.
    TWNVariables variables;
};

// Scoped override of the story's language lookup. While an instance lives, TWNStory asks the
// lambda, which holds its own copy of the code. The destructor removes the provider again, so a
// later test never inherits a language it did not ask for.
class InterfaceLanguage {
public:
    // Must be constructed before the story is switched, because the language is read while the
    // passage and popup are built.
    explicit InterfaceLanguage(const std::string& code) {
        TWNStory::setLanguageCodeProvider([code] { return code; });
    }
    ~InterfaceLanguage() { TWNStory::setLanguageCodeProvider(nullptr); }
};

Built buildPopup(const std::string& name, const std::string& language) {
    // Declared first so that the provider stays set until the return expression, including
    // PopupData::fromStory, has finished.
    InterfaceLanguage interfaceLanguage(language);
    auto story = TWNPrebuiltStory::story();
    // Speed codes the cheat popups show.
    for (const auto& [variable, code] : std::vector<std::pair<std::string, std::string>>{
             {"$AUTOcheatNoWait", "B–C–B–C–B"},
             {"$AUTOcheatWait", "C–B–C–B–C"},
             {"$AUTOcheatNoWaitAfterOnePlay", "D–E–D–E–D"},
             {"$AUTOcheatWaitAfterOnePlay", "E–D–E–D–E"},
             {"$AUTOcheatLLLLL", "A–A–A–A–A"}}) {
        // Assigned before switchToPassage so that the passage text already sees these values. The
        // returned variables then hold them for withValues.
        story.dict[variable] = TWNValue::stringValue(code);
    }
    // Only the switched story is used from here on; `story` itself keeps its pre-switch state.
    const auto switched = story.switchToPassage(name);
    return {PopupData::fromStory(switched, "", std::nullopt), switched.dict};
}

std::string withValues(std::string line, const TWNVariables& variables) {
    // Replaces every "{$name}" with the variable's string value. The name taken starts at the '$',
    // matching keys such as "$AUTOcheatWait". Example: "Enter {$AUTOcheatWait} to deactivate." has
    // open = 6. The name "$AUTOcheatWait" is found and the braces and name become "C–B–C–B–C". A
    // name the variables lack is replaced by nothing. Each pass searches again from the start of
    // the line.
    for (auto open = line.find("{$"); open != std::string::npos; open = line.find("{$")) {
        const auto close = line.find('}', open);
        const auto name = line.substr(open + 1, close - open - 1);
        const auto found = variables.find(name);
        line.replace(open, close - open + 1, found == variables.end() ? "" : found->second.asString());
    }
    return line;
}

// Lines joined by single newlines with no trailing one. An empty list gives "", and one line gives
// itself.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : "\n") + lines[i];
    }
    return text;
}

// Each English popup must match its expected headline, body (placeholders filled from the built
// story, lines joined by newlines), caption, both platform flags and button look exactly.
TEST(SystemPopups, EnglishPopupsShowTheirTextsWhereTheyBelong) {
    for (const auto& expected : englishPopups()) {
        SCOPED_TRACE(expected.name);
        const auto built = buildPopup(expected.name, "EN");
        std::vector<std::string> body;
        for (const auto& line : expected.body) {
            body.push_back(withValues(line, built.variables));
        }
        EXPECT_EQ(built.popup.headline, expected.headline);
        EXPECT_EQ(built.popup.body, joined(body));
        EXPECT_EQ(built.popup.buttonText, expected.caption);
        EXPECT_EQ(built.popup.showsOnIOS, expected.iOS);
        EXPECT_EQ(built.popup.showsOnWatch, expected.watch);
        EXPECT_EQ(built.popup.type, expected.look);
    }
}

// The German build is not compared word for word. Its headline must be present and differ from the
// English one. Its body line count must follow germanBodyLineDifference. It must keep the English
// number of buttons, platforms and look.
TEST(SystemPopups, GermanTwinsKeepRolesCaptionsPlatformsAndLooks) {
    for (const auto& expected : englishPopups()) {
        SCOPED_TRACE(expected.name);
        const auto built = buildPopup(expected.name, "DE");
        const auto english = buildPopup(expected.name, "EN").popup;
        EXPECT_FALSE(built.popup.headline.empty());
        EXPECT_NE(built.popup.headline, english.headline);
        // An empty body counts as zero lines, otherwise newlines plus one. "a\nb" counts 2.
        const auto bodyLines = built.popup.body.empty()
                                   ? 0
                                   : 1 + std::count(built.popup.body.begin(), built.popup.body.end(), '\n');
        // The cast brings the expected count to the signed type that std::count yields, so a
        // negative difference compares correctly.
        EXPECT_EQ(bodyLines, static_cast<long>(expected.body.size()) + germanBodyLineDifference(expected.name));
        EXPECT_EQ(built.popup.buttonTexts().size(), english.buttonTexts().size());
        // Only the single-button "Okay"/"Ok" captions have a fixed German text. Every other German
        // caption is checked by button count only.
        if (expected.caption == "Okay" || expected.caption == "Ok") {
            EXPECT_EQ(built.popup.buttonText, "OK");
        }
        EXPECT_EQ(built.popup.showsOnIOS, expected.iOS);
        EXPECT_EQ(built.popup.showsOnWatch, expected.watch);
        EXPECT_EQ(built.popup.type, expected.look);
    }
}

// The epilogue is not in englishPopups and gets its own check in both languages. It has a
// phone-only green popup with "-" as its button text, checked by headline per language.
TEST(SystemPopups, EpilogueIsAPhonePopupWithoutButtonText) {
    for (const auto& [language, title] : std::vector<std::pair<std::string, std::string>>{{"EN", "Epilogue"},
                                                                                           {"DE", "Epilog"}}) {
        SCOPED_TRACE(language);
        const auto built = buildPopup("PopupEpilogue", language).popup;
        EXPECT_EQ(built.headline, title);
        EXPECT_EQ(built.buttonText, "-");
        EXPECT_TRUE(built.showsOnIOS);
        EXPECT_FALSE(built.showsOnWatch);
        EXPECT_EQ(built.type, QLMButtonType::GreenSmall);
        // No variable set: the booked branch, without the boy's section.
        EXPECT_EQ(std::count(built.body.begin(), built.body.end(), '%'), 8) << built.body;
    }
}

}  // namespace
