#pragma once
// The main screen's popups: the one displayed (kept in the archive, so it
// is there again after a restart), the new-messages popup waiting behind
// it, and what each popup's buttons do.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/PopupData.hpp"
#include "platform/TimerSet.hpp"

class QLMMainViewController;
class QLMSheet;

class QLMMainScreenPopups {
public:
    explicit QLMMainScreenPopups(QLMMainViewController& screen) : screen_(screen) {}
    QLMMainScreenPopups(const QLMMainScreenPopups&) = delete;
    QLMMainScreenPopups& operator=(const QLMMainScreenPopups&) = delete;

    const std::optional<PopupData>& displayed() const { return displayed_; }
    void setDisplayed(std::optional<PopupData> popup);
    /// The new-messages popup held back while another one is displayed.
    const std::string& delayed() const { return delayed_; }

    /// Shows the popup of that passage (throws the remote action's error
    /// codes when there is no popup sheet).
    void show(const std::string& passageKey);
    /// Asks the remote player to show it, so that every screen takes part.
    void showFromIOS(const std::string& passageKey);
    /// Closes the displayed popup by one of its two buttons; anything else
    /// is refused (QLMRemoteAction::ErrorCode::wrongState).
    void dismiss(const std::string& passageKey, std::int64_t buttonIndex);

private:
    void present(const std::shared_ptr<QLMSheet>& sheet, const PopupData& data);
    void firstButtonPressed(const std::string& passageKey);
    void secondButtonPressed(const std::string& passageKey);

    QLMMainViewController& screen_;
    std::optional<PopupData> displayed_;
    std::string delayed_;
    platform::TimerSet timers_;
    /// Expires with the presenter: completions that may outlive it ask.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
