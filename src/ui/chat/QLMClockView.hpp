#pragma once
// The analogue clock shown over the chat at the end of the game. Started
// forwards or backwards, it ticks in real time (every 0.95 s) while twelve
// rings appear around the face one by one; after runDelay it runs fast: a
// 1/60 s timer moves the shown time by an ever-growing step, the hands fade
// as the step grows, and the delegate hears of every tick, until the step
// passes its limit.

#include <memory>
#include <vector>

#include "platform/PlistValue.hpp"
#include "platform/ui/ImageView.hpp"
#include "ui/chat/QLMClockViewDelegate.hpp"

class GeneralPersistence;
class SoundManager;
namespace platform {
class Timer;
}  // namespace platform

class QLMClockView : public platform::View {
public:
    /// Reads the interface state from `persistence` and ticks on `sound`.
    static std::shared_ptr<QLMClockView> withFrame(platform::Rect frame,
                                                   std::shared_ptr<GeneralPersistence> persistence,
                                                   std::shared_ptr<SoundManager> sound);

    QLMClockView(platform::Rect frame, std::shared_ptr<GeneralPersistence> persistence,
                 std::shared_ptr<SoundManager> sound);
    ~QLMClockView() override;

    std::shared_ptr<platform::ImageView> clockBg = platform::View::make<platform::ImageView>();
    std::shared_ptr<platform::ImageView> clockHours = platform::View::make<platform::ImageView>();
    std::shared_ptr<platform::ImageView> clockMinutes = platform::View::make<platform::ImageView>();
    std::shared_ptr<platform::ImageView> clockSeconds = platform::View::make<platform::ImageView>();
    std::weak_ptr<QLMClockViewDelegate> delegate;
    std::vector<std::shared_ptr<platform::ImageView>> circleViews;
    std::weak_ptr<platform::Timer> timer;
    platform::Date date;
    /// Seconds by which the shown time moves per fast tick; negative runs backwards.
    double speed = 0.01;
    double speedChange = 1.022;
    bool setupComplete = false;
    bool running = false;
    int ringsShown = 0;
    bool reversed = false;

    /// Turns the hands to the date's hour, minute and second (local time).
    virtual void setHands(platform::Date date);
    /// Running, and the interface state is the chat.
    virtual bool isActive() const;
    /// Face and hands opaque, speed 0.01, speed change 1.04.
    virtual void reset();
    virtual void stop();
    virtual void start(bool forward);
    virtual double runDelay() const { return 10.0; }
    virtual double runDuration() const { return 6.0; }
    /// The slow tick.
    virtual void timerFiredSecond();
    /// The fast tick.
    virtual void timerFired();

private:
    std::shared_ptr<GeneralPersistence> persistence_;
    std::shared_ptr<SoundManager> sound_;
    void build();
    void beginFastRun();
    void replaceTimer(double interval, void (QLMClockView::*tick)());
};
