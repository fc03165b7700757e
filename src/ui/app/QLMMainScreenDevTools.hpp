#pragma once
// The main screen's development tools, there for the debug mode: the BACK
// and BUG buttons with the character-traits line, autoplay, the transcript
// of a whole played story, the bug report mail and the fixed cycle of
// passages to jump to.

#include <memory>
#include <random>

#include "platform/TimerSet.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Label.hpp"

class QLMMainViewController;

class QLMMainScreenDevTools {
public:
    /// The developers' address of every bug report.
    static constexpr const char* bugReportAddress = "bugs@quillmere.invalid";

    explicit QLMMainScreenDevTools(QLMMainViewController& screen) : screen_(screen) {}
    QLMMainScreenDevTools(const QLMMainScreenDevTools&) = delete;
    QLMMainScreenDevTools& operator=(const QLMMainScreenDevTools&) = delete;

    /// Adds the BACK and BUG buttons and the traits line to `root`; their
    /// presses go to `screen` while it lives.
    void build(const std::shared_ptr<platform::View>& root, const std::shared_ptr<QLMMainViewController>& screen);
    /// Shows the controls in debug mode only.
    void updateControls();
    /// The traits line: the character's traits and the next wait's end.
    void refreshLabel();

    /// One step back in the story.
    void stepBack();
    /// Taps a random answer every 3 s.
    void startAutoplay();
    bool autoplaying() const;
    /// Restarts and plays the whole story in one go, printing its route.
    void playWholeStory();
    void presentBugReportMail();
    /// Jumps to the next passage of the debug cycle.
    void jumpToNextPassage();

private:
    void autoplayTap();
    void generateTranscript();

    QLMMainViewController& screen_;
    std::shared_ptr<platform::Button> backButton_;
    std::shared_ptr<platform::Button> bugButton_;
    std::shared_ptr<platform::Label> traitsLabel_;
    std::weak_ptr<platform::Timer> autoplayTimer_;
    int nextPassageIndex_ = 0;
    std::mt19937 random_{std::random_device{}()};
    platform::TimerSet timers_;
    /// Expires with the tools: completions that may outlive them ask.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
