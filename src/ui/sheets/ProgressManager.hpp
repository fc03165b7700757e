#pragma once
// The start sheet's upload display: the bar, five hexagons that light up as
// the bar passes them (with a sound, and the congratulation and the game
// music once the fourth is reached), the status line shown in capitals and
// read aloud, and thirteen wheels turning until the upload stops. The shared
// steps (tick, reset, advance, stop) are ProgressManagable's; the phases it
// reaches go back to the start sheet, which sends them as remote actions.

#include <memory>
#include <vector>

#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/Slider.hpp"
#include "ui/sheets/ProgressManagable.hpp"

class QLMButtonSheetController;
class SoundManager;
class SpeechManager;

class ProgressManager : public ProgressManagable {
public:
    /// `controller` owns the manager and outlives it; `sound` and `speech`
    /// play the hexagons' sounds and read the status line.
    ProgressManager(std::shared_ptr<platform::ProgressView> progressBar,
                    std::vector<std::shared_ptr<platform::ImageView>> hexagons,
                    std::shared_ptr<platform::Label> statusLabel,
                    std::vector<std::shared_ptr<platform::ImageView>> wheels, QLMButtonSheetController& controller,
                    std::shared_ptr<SoundManager> sound, std::shared_ptr<SpeechManager> speech);

    QLMButtonSheetController& controller;
    const std::shared_ptr<platform::ProgressView> progressBar;
    const std::vector<std::shared_ptr<platform::ImageView>> hexagons;
    const std::shared_ptr<platform::Label> statusLabel;
    const std::vector<std::shared_ptr<platform::ImageView>> wheels;

    float progress() const override;
    void setProgress(float progress) override;
    std::int64_t hexagonCount() const override;
    std::int64_t wheelCount() const override;
    void updateProgressDisplay(bool animated, float progress) override;
    void showStatusText(const std::string& text) override;
    void reportUploadPhase(std::int64_t index) override;
    void reportUploadStopped() override;
    void rotateWheel(std::int64_t index) override;
    void startProgressTimer() override;
    void progressTimerFired() override;

private:
    void speak(const std::string& text);

    const std::shared_ptr<SoundManager> sound_;
    const std::shared_ptr<SpeechManager> speech_;
    // Lets the delayed work and the wheel completions see that the manager
    // is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
