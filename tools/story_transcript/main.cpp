// Prints a route through the built-in stories as the player sees it in the
// chat: the messages, pictures with their subtitles, the answers offered and
// the one taken, the waits and the popups. The play always starts at the
// start screen; only the chosen stories are printed.
//
//   qlm_story_transcript [--lang DE|EN] [--pick first|last|seed:N]
//                        [--answers 2,1,3] [--stories 1-3] [--ending booked|canceled]
//                        [--names] [--export content/export-DE.html]

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/LocalizationManager.hpp"
#include "game/PopupData.hpp"
#include "platform/Console.hpp"
#include "story/engine/TWNPassage.hpp"
#include "support/play/StoryPlayer.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"

namespace {

struct Settings {
    LocaleIdentifier locale = LocaleIdentifier::EnUS;
    StoryPlayer::Options play;
    std::int64_t firstStory = 1;
    std::int64_t lastStory = 14;
    Ending ending = Ending::Booked;
    bool names = false;
};

// Writes the problem and the usage text to standard error, then exits with status 2. Being
// [[noreturn]] lets callers such as number() end without a return. Asking for --help also ends
// here, so it exits with 2 as well.
[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "qlm_story_transcript: " << problem << "\n"
              << "usage: qlm_story_transcript [--lang DE|EN] [--pick first|last|seed:N] [--answers 2,1,3]\n"
              << "                            [--stories 1-3] [--ending booked|canceled] [--names]\n"
              << "                            [--export FILE]\n"
              << "  --answers  the answer to take at each answer step, 1 the first offered;\n"
              << "             after the list the --pick rule goes on\n"
              << "  --stories  the stories to print (one number or a range); the play still\n"
              << "             starts at the start screen\n"
              << "  --names    print each passage's name above its messages\n"
              << "  --export   play this export of the chosen language instead of the built-in\n"
              << "             stories (no build needed after editing it)\n";
    std::exit(2);
}

// The whole text must be a non-negative integer. "12x" fails because stoll stops before the end,
// "-3" fails the sign check, and "" or an out-of-range value throws and is caught. Every failure
// ends in usage.
std::int64_t number(const std::string& text, const std::string& option) {
    try {
        std::size_t used = 0;
        const auto value = std::stoll(text, &used);
        if (used == text.size() && value >= 0) return value;
    } catch (const std::exception&) {
    }
    usage("'" + text + "' is no number for " + option);
}

// Options may come in any order and may repeat. A later one overrides an earlier one, except
// --answers, which appends to the list. Every option except --names and --help takes the next
// argument as its value.
Settings readArguments(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--names") {
            settings.names = true;
            continue;
        }
        if (option == "--help" || option == "-h") usage("prints a route through the stories");
        // This is checked before ++i, so argv[i] is never read past argc. For example, a trailing
        // "--lang" ends in usage.
        if (i + 1 >= argc) usage(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--lang") {
            if (value == "DE" || value == "de") {
                settings.locale = LocaleIdentifier::DeDE;
            } else if (value == "EN" || value == "en") {
                settings.locale = LocaleIdentifier::EnUS;
            } else {
                usage("the language is DE or EN");
            }
        } else if (option == "--pick") {
            if (value == "first") {
                settings.play.pick = Pick::First;
            } else if (value == "last") {
                settings.play.pick = Pick::Last;
            } else if (value.rfind("seed:", 0) == 0) {
                settings.play.pick = Pick::Seeded;
                settings.play.seed = static_cast<std::uint32_t>(number(value.substr(5), option));
            } else {
                usage("--pick is first, last or seed:N");
            }
        } else if (option == "--answers") {
            std::istringstream list(value);
            std::string item;
            // Each comma-separated item becomes a zero-based index, so "2,1,3" is stored as 1, 0,
            // 2. An empty item, as in "2,,3", reaches number("") and ends in usage.
            while (std::getline(list, item, ',')) {
                const auto place = number(item, option);
                // number() already rejects negatives, so this catches only 0.
                if (place < 1) usage("answers count from 1");
                settings.play.answers.push_back(static_cast<std::size_t>(place - 1));
            }
        } else if (option == "--stories") {
            // Without a dash, "3" makes both ends 3. "1-3" splits at the dash. "-3" leaves the
            // first part empty and ends in usage.
            const auto dash = value.find('-');
            settings.firstStory = number(value.substr(0, dash), option);
            settings.lastStory = dash == std::string::npos ? settings.firstStory : number(value.substr(dash + 1), option);
            // 14 is the highest story accepted. A reversed range such as "5-2" is rejected.
            if (settings.firstStory > settings.lastStory || settings.lastStory > 14) usage("no such stories: " + value);
        } else if (option == "--export") {
            // A missing file leaves the stream failed. An empty file is treated as unreadable too.
            std::ifstream file(value);
            std::stringstream text;
            text << file.rdbuf();
            if (!file || text.str().empty()) usage("cannot read " + value);
            // Setting exportSource makes the play use this text, and main checks it to drop the
            // warnings produced while reading it.
            settings.play.exportSource = text.str();
        } else if (option == "--ending") {
            if (value == "booked") {
                settings.ending = Ending::Booked;
            } else if (value == "canceled") {
                settings.ending = Ending::Canceled;
            } else {
                usage("--ending is booked or canceled");
            }
        } else {
            usage("unknown option " + option);
        }
    }
    return settings;
}

// The lines of a popup's or the end screen's text inside their frame; the
// empty lines between paragraphs are left out.
void printFramed(const std::string& text) {
    // getline splits at each '\n'. Every non-empty line gets the frame's left edge.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) std::cout << "  │ " << line << "\n";
}

// What the end screen shows once the story has ended: the epilogue (its
// title and paragraphs under their headings), then, after "Continue", the
// ending's own texts.
void printEndScreen(QLMGameFlowController& controller) {
    // epilogueLayout splits the body into paragraphs and headings. The loop prints each shown
    // paragraph, then the shown heading with the same index. Texts that are not shown are skipped,
    // as are empty optional texts from endResultTexts.
    const auto epilogue = controller.popupData("PopupEpilogue");
    const auto layout = sheettexts::epilogueLayout(epilogue.body, sheettexts::epilogueParagraphCount,
                                                   sheettexts::epilogueHeadlineCount);
    std::cout << "\n  ┌ end screen: " << epilogue.headline << "\n";
    for (std::size_t i = 0; i < layout.bodies.size(); ++i) {
        if (layout.bodies[i].shown) printFramed(layout.bodies[i].text);
        if (i < layout.headlines.size() && layout.headlines[i].shown)
            std::cout << "  │\n  │ " << layout.headlines[i].text << "\n";
    }
    std::cout << "  └ [" << LocalizationManager::shared().localizedString("Continue") << "]\n  ┌ end screen\n";
    for (const auto& text : sheettexts::endResultTexts(controller.messages()))
        if (text) printFramed(*text);
    std::cout << "  └\n";
}

std::string waitLine(double minutes) {
    if (minutes < 1) return "— a moment later —";
    const auto whole = static_cast<std::int64_t>(minutes + 0.5);
    if (whole % 60 == 0) return "— " + std::to_string(whole / 60) + (whole == 60 ? " hour" : " hours") + " later —";
    return "— " + std::to_string(whole) + (whole == 1 ? " minute" : " minutes") + " later —";
}

// Receives the player's callbacks. story_ is the story of the last passage shown, and every other
// callback decides whether to print from it through printing(). A header is printed once per
// story, at its first printed passage. previous_ holds the last unprinted passage so it can follow
// that header.
class Transcript : public PlayObserver {
public:
    explicit Transcript(const Settings& settings) : settings_(settings) {}

    void passageShown(const std::string& key, std::int64_t story,
                      const std::vector<TWNOutputElement>& messages) override {
        // This is set first, so printing() below and all later callbacks judge by the current
        // passage's story.
        story_ = story;
        std::ostringstream out;
        if (settings_.names) out << "  [" << TWNPassage::splitKey(key).name << "]\n";
        for (const auto& message : messages) {
            // An element kind not handled in the branches below prints nothing.
            std::visit(
                [&out](const auto& element) {
                    using E = std::decay_t<decltype(element)>;
                    if constexpr (std::is_same_v<E, TWNOutputElement::Text>) {
                        out << "    " << element.text << "\n";
                    } else if constexpr (std::is_same_v<E, TWNOutputElement::Image>) {
                        out << "    [picture " << element.fileName << "] " << element.subtitle << "\n";
                    } else if constexpr (std::is_same_v<E, TWNOutputElement::SoundEffect>) {
                        out << "    [sound " << element.fileName << "] " << element.subtitle << "\n";
                    } else if constexpr (std::is_same_v<E, TWNOutputElement::Music>) {
                        out << "    [music " << element.fileName << "] " << element.subtitle << "\n";
                    } else if constexpr (std::is_same_v<E, TWNOutputElement::DelaySeconds>) {
                        // The chat runs a pause of no length (or an unset one) at once.
                        if (element.seconds > 0) out << "    (" << element.seconds << " s pause)\n";
                    }
                },
                message.value());
        }
        if (!printing()) {
            // A story is often entered through a read-more link of the one
            // before: that passage shows the first messages of the next.
            previous_ = out.str();
            // Only the most recent unprinted passage is kept; each earlier one is overwritten.
            return;
        }
        // A header is printed when the story changes. printedStory_ starts at -1, so the first
        // printed passage always gets one. With --stories 3, the last passage of story 2 is
        // printed right under the "story 3" header.
        if (story != printedStory_) {
            std::cout << "\n══════ story " << story << " ══════\n" << previous_;
            printedStory_ = story;
        }
        // This is cleared here so the held passage is never printed twice.
        previous_.clear();
        std::cout << out.str();
    }

    void answered(const std::vector<std::string>& captions, std::size_t chosen) override {
        if (!printing()) return;
        // Every offered caption is printed, and the one at the zero-based index chosen is marked
        // with ▶.
        for (std::size_t i = 0; i < captions.size(); ++i)
            std::cout << (i == chosen ? "  ▶ " : "    ") << "[" << captions[i] << "]\n";
    }

    void waited(double minutes, bool automatic) override {
        // Automatic waits of no length are dropped. A wait that was not automatic is printed even
        // at 0 minutes, as "a moment later".
        if (!printing() || (automatic && minutes <= 0)) return;
        std::cout << "          " << waitLine(minutes) << "\n";
    }

    void popupShown(const PopupData& popup) override {
        // While story_ is still 0 (before any passage), popups print regardless of the chosen
        // range.
        if (!printing() && story_ != 0) return;
        std::cout << "  ┌ popup: " << popup.headline << "\n";
        printFramed(popup.body);
        std::cout << "  └";
        for (const auto& caption : popup.buttonTexts()) std::cout << " [" << caption << "]";
        std::cout << "\n";
    }

    void codeEntered(const std::string& code) override {
        if (printing()) std::cout << "  (code entered: " << code << ")\n";
    }

    // Both ends of the range are inclusive.
    bool printing() const { return story_ >= settings_.firstStory && story_ <= settings_.lastStory; }

private:
    // This holds a reference, so the Settings must outlive the Transcript; in main both are locals
    // of the same scope.
    const Settings& settings_;
    std::int64_t story_ = 0;
    // It starts at -1 so that no story matches before the first header.
    std::int64_t printedStory_ = -1;
    std::string previous_;
};

}  // namespace

int main(int argc, char** argv) {
    // Bad options end the program here, before anything plays.
    const Settings settings = readArguments(argc, argv);
    // The engine's warnings go to the end of the transcript, not between its lines.
    platform::ConsoleCapture console;
    Transcript transcript(settings);
    auto options = settings.play;
    // The player plays from the start screen through lastStory. Transcript drops everything before
    // firstStory.
    options.lastStory = settings.lastStory;
    StoryPlayer player(options);
    player.setObserver(&transcript);
    int status = 0;
    try {
        player.startNewGame(settings.locale);
        // Reading an export warns of every name two stories share; the
        // built-in lookup resolves those by story, as the play does.
        if (settings.play.exportSource) console.clear();
        player.playToLast();
        // The end screen only follows story 14. Only then is the game ended with the chosen
        // --ending and its screens printed; otherwise --ending has no effect.
        if (settings.lastStory == 14) {
            player.endTheGame(settings.ending);
            printEndScreen(player.controller());
        }
    } catch (const PlayStopped& stopped) {
        std::cerr << "the play stopped: " << stopped.what() << "\n";
        status = 1;
    }
    // Problems and engine lines go to standard error after the play, so standard output carries
    // only the transcript.
    for (const auto& problem : player.problems()) std::cerr << "problem: " << problem << "\n";
    for (const auto& line : console.lines()) std::cerr << "engine: " << line << "\n";
    // The status is 0 for a full play and 1 if the play stopped. usage() has already exited with 2
    // for bad options.
    return status;
}
