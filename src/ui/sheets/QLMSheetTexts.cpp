/*
 * Turns story text, localized interface keys and popup data into the strings and image names the
 * secondary sheets show, with no views involved. Story text is cut at the "§" and "%" separators
 * and regrouped. The end sheet's animation tables are built on first use and then shared by
 * reference.
 */
#include "ui/sheets/QLMSheetTexts.hpp"

#include "story/engine/TWNMarkup.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"

namespace sheettexts {

using BKFText::uppercased;

std::pair<std::string, std::string> splitWelcomeText(const std::string& text) {
    const auto parts = TWNMarkup::split(text, "§");
    // Example: "Hi§You§Go" gives the headline "HI" and the body "You!\nGo".
    return {uppercased(parts.front()), TWNMarkup::join(parts, "!\n", 1)};
}

std::string popupVoiceOverText(const std::optional<PopupData>& popup, bool swipeMode) {
    if (!popup) return "";
    std::string text = popup->headline + "\n" + popup->body + "\n";
    const auto captions = popup->buttonTexts();
    // Swipe mode reads at most the first two captions, as left and right, and never reads a third
    // caption.
    if (swipeMode) {
        if (!captions.empty()) text += localized("swipeLeft") + ":" + captions[0];
        if (captions.size() >= 2) text += localized("swipeRight") + ":" + captions[1];
        return text;
    }
    for (std::size_t i = 0; i < captions.size(); ++i) {
        text += localized("button");
        // A lone button reads as "<button>:caption". With the captions "Yes" and "No", the lines
        // are "<button> 1:Yes" and "<button> 2:No", numbered from 1.
        text += captions.size() == 1 ? ":" : " " + std::to_string(i + 1) + ":";
        text += captions[i] + "\n";
    }
    return text;
}

std::array<std::string, 3> swipeCaptions() {
    return {uppercased(localized("Answer") + " 1\n" + localized("swipeLeft")),
            uppercased(localized("Answer") + " 2\n" + localized("swipeRight")),
            uppercased(localized("Answer") + " 3\n" + localized("swipeDown"))};
}

std::array<std::string, 3> swipeArrowImages(std::int64_t numberOfAnswers) {
    const std::array<std::string, 3> active{"swipeIconLeft", "swipeIconRight", "swipeIconDown"};
    std::array<std::string, 3> images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The cast keeps a negative count negative in the comparison. With 2 answers, the left and
        // right arrows are active and the down arrow is inactive; with 0 or fewer, all three are
        // inactive.
        images[i] = static_cast<std::int64_t>(i) < numberOfAnswers ? active[i] : "swipeIconInactive";
    }
    return images;
}

EpilogueLayout epilogueLayout(const std::string& body, std::size_t bodyCount, std::size_t headlineCount) {
    EpilogueLayout layout;
    layout.bodies.resize(bodyCount);
    layout.headlines.resize(headlineCount);
    const auto segments = TWNMarkup::split(body, "%");
    const std::size_t labels = bodyCount + headlineCount;
    // Even segments fill bodies and odd segments fill headlines, both at index i / 2. For "A%H%B",
    // segment 0 is body 0, segment 1 is headline 0 and segment 2 is body 1. Labels the loop never
    // reaches keep the hidden default from resize.
    for (std::size_t i = 0; i < labels && i < segments.size(); ++i) {
        const std::size_t k = i / 2;
        const auto lines = TWNMarkup::split(segments[i], "\n");
        if (i % 2 == 0) {
            if (k >= bodyCount) continue;
            std::vector<std::string> shown(lines.begin(), lines.end());
            if (i == 0) shown.front() = uppercased(shown.front());
            std::string text;
            for (std::size_t l = 0; l < shown.size(); ++l) text += (l == 0 ? "" : "\n\n") + shown[l];
            layout.bodies[k] = {true, text};
        } else {
            if (k >= headlineCount) continue;
            layout.headlines[k] = {true, uppercased(lines.front())};
        }
    }
    return layout;
}

std::array<std::optional<std::string>, 6> endResultTexts(const std::vector<TWNOutputElement>& messages) {
    std::array<std::optional<std::string>, 6> texts;
    std::string body;
    std::size_t n = 0;
    for (const auto& element : messages) {
        const auto* text = std::get_if<TWNOutputElement::Text>(&element.value());
        if (!text) continue;
        const std::string joined = TWNMarkup::join(TWNMarkup::split(text->text, "§"), "\n\n");
        // n counts text elements only, so other elements shift nothing. The second text goes into
        // body, and texts past the sixth are dropped while n keeps counting.
        if (n == 1) {
            body += joined;
        } else if (n < texts.size()) {
            texts[n] = uppercased(joined);
        }
        ++n;
    }
    texts[1] = body;
    return texts;
}

const std::vector<double>& endShakeOffsets() {
    // Built on the first call only; a function-local static is initialised once even with
    // concurrent callers.
    static const std::vector<double> offsets = [] {
        std::vector<double> v{-7, 7, -6, 6, -5, 5, -5, 5, -4, 4, -4, 4, -4, 4, -3, 3, -3, 3, -3, 3};
        for (int i = 0; i < 4; ++i) v.insert(v.end(), {-2, 2});
        for (int i = 0; i < 17; ++i) v.insert(v.end(), {1, -1});
        v.insert(v.end(), {1, 0});
        return v;
    }();
    return offsets;
}

const std::vector<int>& endEyeFrames() {
    static const std::vector<int> frames = [] {
        std::vector<int> v;
        const auto run = [&v](int count, int frame) { v.insert(v.end(), static_cast<std::size_t>(count), frame); };
        const auto blink = [&](int closed) {
            // Each blink puts six frames around its closed run: blink(8) appends 3, 2, 1, eight
            // 0s, then 1, 2, 3, which is 14 frames.
            run(1, 3), run(1, 2), run(1, 1), run(closed, 0), run(1, 1), run(1, 2), run(1, 3);
        };
        run(11, 4);
        blink(8);
        run(7, 4);
        blink(14);
        run(12, 4);
        blink(8);
        run(110, 4);
        return v;
    }();
    return frames;
}

}  // namespace sheettexts
