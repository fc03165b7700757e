/*
 * Implements ProgressManagable on real views. The bar holds the progress, the vectors give the
 * hexagon and wheel counts, and phase reports go to the owning controller. The display lights
 * hexagons with a fade and a sound, and reaching hexagon 3 starts a delayed congratulation and
 * then the game mood. The status line is uppercased and spoken. Delayed closures hold the sound or
 * speech manager weakly, while the wheel and timer callbacks check alive_, so none of them acts on
 * a destroyed manager.
 */
#include "ui/sheets/ProgressManager.hpp"

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "platform/RunLoop.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMButtonSheetController.hpp"
#include "ui/sheets/TurningWheels.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFText.hpp"

namespace {

// Index 3 is the fourth hexagon.
constexpr std::int64_t congratulationHexagon = 3;
constexpr double congratulationDelay = 2.4;
constexpr double gameMoodDelay = 1.6;
constexpr double sectionFadeSeconds = 0.1;
constexpr double firstStatusSpeechDelay = 0.4;

void speakAsApp(SpeechManager& speech, const std::string& text) {
    speech.addUtterance(text, SpeechManager::VoiceType::App, true, true, QLMSheetIdentifier::Button);
}

}  // namespace

ProgressManager::ProgressManager(std::shared_ptr<platform::ProgressView> bar,
                                 std::vector<std::shared_ptr<platform::ImageView>> hexagonViews,
                                 std::shared_ptr<platform::Label> label,
                                 std::vector<std::shared_ptr<platform::ImageView>> wheelViews,
                                 QLMButtonSheetController& owner, std::shared_ptr<SoundManager> sound,
                                 std::shared_ptr<SpeechManager> speech)
    : controller(owner),
      progressBar(std::move(bar)),
      hexagons(std::move(hexagonViews)),
      statusLabel(std::move(label)),
      wheels(std::move(wheelViews)),
      sound_(std::move(sound)),
      speech_(std::move(speech)) {}

void ProgressManager::speak(const std::string& text) { speakAsApp(*speech_, text); }

float ProgressManager::progress() const { return progressBar->progress(); }

void ProgressManager::setProgress(float value) { progressBar->setProgress(value); }

std::int64_t ProgressManager::hexagonCount() const { return static_cast<std::int64_t>(hexagons.size()); }

std::int64_t ProgressManager::wheelCount() const { return static_cast<std::int64_t>(wheels.size()); }

// animated is ignored. Example with 5 hexagons at 0.6: the current index is 2, so hexagons 0 and 1
// are shown, 2 fades in and 3 and 4 are hidden. A value of 0 hides them all.
void ProgressManager::updateProgressDisplay(bool, float value) {
    const std::int64_t current = hexagonIndex(value);
    for (std::size_t i = 0; i < hexagons.size(); ++i) {
        auto& hexagon = hexagons[i];
        const auto index = static_cast<std::int64_t>(i);
        if (value == 0.0f) {
            hexagon->setAlpha(0);
        } else if (index == current) {
            // stepProgress redraws on every tick, so checking for alpha 0 plays the sound only
            // when the hexagon is first lit.
            if (hexagon->alpha() == 0) {
                sound_->playEffect(SoundEffect::StartSectionReached);
                platform::View::animate(sectionFadeSeconds, 0, platform::AnimationCurve::EaseInOut,
                                        [&hexagon] { hexagon->setAlpha(1); });
            }
            if (current == congratulationHexagon) {
                // The sounds follow even when the sheet has gone by then;
                // they hold the sound manager only weakly.
                BKFConvenience::delay(congratulationDelay, [weakSound = std::weak_ptr(sound_)] {
                    const auto sound = weakSound.lock();
                    if (!sound) return;
                    sound->playEffect(SoundEffect::StartScreenCongratulations);
                    BKFConvenience::delay(gameMoodDelay, [weakSound] {
                        if (const auto later = weakSound.lock()) later->playMood(Mood::MoodGame);
                    });
                });
            }
        } else {
            hexagon->setAlpha(index < current ? 1 : 0);
        }
    }
}

// While the bar is moving, the text is spoken only when it changes or the label is empty. At
// progress 0 the text is always spoken, not uppercased, 0.4 s later.
void ProgressManager::showStatusText(const std::string& text) {
    const std::string shown = BKFText::uppercased(text);
    if (progress() != 0.0f) {
        if (statusLabel->text() != shown || statusLabel->text().empty()) speak(shown);
    } else {
        BKFConvenience::delay(firstStatusSpeechDelay, [weakSpeech = std::weak_ptr(speech_), text] {
            if (const auto speech = weakSpeech.lock()) speakAsApp(*speech, text);
        });
    }
    statusLabel->setTextColor(look::headline);
    statusLabel->setText(shown);
}

void ProgressManager::reportUploadPhase(std::int64_t index) { controller.reportUploadPhase(index); }

void ProgressManager::reportUploadStopped() { controller.reportUploadStopped(); }

// Skips indexes past the turn table as well as past the wheel views. stopWheels blocks new turns,
// while smoothStopWheels ends a chain after its current quarter. A single wheelsRunning flag
// covers every wheel.
void ProgressManager::rotateWheel(std::int64_t index) {
    if (index < 0 || index >= wheelCount() || stopWheels) return;
    if (static_cast<std::size_t>(index) >= turningwheels::quarterTurnSeconds.size()) return;
    wheelsRunning = true;
    const std::weak_ptr<bool> alive = alive_;
    turningwheels::turnQuarter(*wheels[static_cast<std::size_t>(index)], static_cast<std::size_t>(index),
                               [this, alive, index](bool) {
                                   if (alive.expired()) return;
                                   wheelsRunning = false;
                                   if (!smoothStopWheels) rotateWheel(index);
                               });
}

// The run loop owns the repeating timer and progressTimer only watches it. A tick after the
// manager is gone invalidates the timer.
void ProgressManager::startProgressTimer() {
    const std::weak_ptr<bool> alive = alive_;
    progressTimer = platform::RunLoop::main().scheduleTimer(tickInterval, true, [this, alive](platform::Timer& timer) {
        if (alive.expired()) return timer.invalidate();
        progressTimerFired();
    });
}

void ProgressManager::progressTimerFired() { stepProgress(); }
