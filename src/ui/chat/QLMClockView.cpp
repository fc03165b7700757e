/*
 * Runs the end-game clock. build lays out the face, the three hands and twelve rings, and runs
 * only once. start sets the hands to the real time and begins a slow repeating tick that lights
 * one ring per tick. After runDelay, beginFastRun swaps in a 1/60 s tick that moves the shown date
 * by speed, which grows by speedChange on each tick and is reported to the delegate. Both ticks go
 * through replaceTimer, so only one timer runs at a time; stop ends either phase.
 */
#include "ui/chat/QLMClockView.hpp"

#include <cmath>
#include <ctime>
#include <numbers>
#include <string>

#include "audio/SoundManager.hpp"
#include "platform/RunLoop.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/GeneralPersistence.hpp"

using platform::ImageView;

namespace {
// Reads the main run loop's clock, so whatever clock that run loop holds drives both the start
// date and every slow tick.
platform::Date now() { return platform::RunLoop::main().clock()->now(); }
}  // namespace

std::shared_ptr<QLMClockView> QLMClockView::withFrame(platform::Rect frame,
                                                     std::shared_ptr<GeneralPersistence> persistence,
                                                     std::shared_ptr<SoundManager> sound) {
    return platform::View::make<QLMClockView>(frame, std::move(persistence), std::move(sound));
}

QLMClockView::QLMClockView(platform::Rect frame, std::shared_ptr<GeneralPersistence> persistence,
                           std::shared_ptr<SoundManager> sound)
    : View(frame), date(now()), persistence_(std::move(persistence)), sound_(std::move(sound)) {}

// Drops the delegate and invalidates any pending timer before the view goes away.
QLMClockView::~QLMClockView() {
    delegate.reset();
    if (auto t = timer.lock()) t->invalidate();
}

// Integer maths makes the hands move in whole degrees. For example, 15:30:20 gives hour 3*30...
// more exactly 15*30+15 = 465° (the same position as 105°), minute 180+2 = 182° and second 120°,
// so the minute hand moves one degree every 10 s.
void QLMClockView::setHands(platform::Date shown) {
    const auto seconds = static_cast<std::time_t>(std::floor(shown.secondsSince1970));
    std::tm parts{};
    int hour = 0, minute = 0, second = 0;
    // If localtime_r fails, the hands fall back to 00:00:00.
    if (localtime_r(&seconds, &parts)) {
        hour = parts.tm_hour;
        minute = parts.tm_min;
        second = parts.tm_sec;
    }
    const int hourAngle = hour * 360 / 12 + minute / 2;
    const int minuteAngle = minute * 360 / 60 + second / 10;
    const int secondAngle = second * 360 / 60;
    auto turn = [](const std::shared_ptr<ImageView>& hand, int degrees) {
        hand->setTransform(platform::Transform::rotation(degrees * std::numbers::pi / 180));
    };
    turn(clockHours, hourAngle);
    turn(clockMinutes, minuteAngle);
    turn(clockSeconds, secondAngle);
}

// Becomes false after stop or once the interface leaves the chat. This lets a fast run that was
// scheduled earlier see that it is no longer wanted.
bool QLMClockView::isActive() const { return running && persistence_->uiState() == QLMUIState::chat; }

// start calls this, so a clock that has been started uses speedChange 1.04 and not the field's
// initial value.
void QLMClockView::reset() {
    for (const auto& part : {clockBg, clockHours, clockMinutes, clockSeconds}) part->setAlpha(1);
    speed = 0.01;
    speedChange = 1.04;
}

void QLMClockView::stop() {
    if (auto t = timer.lock()) t->invalidate();
    ringsShown = 0;
    running = false;
}

void QLMClockView::build() {
    clockBg = View::make<ImageView>(platform::Image::named("timeClock0"));
    clockHours = View::make<ImageView>(platform::Image::named("timeClock1"));
    clockMinutes = View::make<ImageView>(platform::Image::named("timeClock2"));
    clockSeconds = View::make<ImageView>(platform::Image::named("timeClock3"));
    const platform::Rect b = bounds();
    // On bounds 320 pt wide or narrower, every part is centred 50 pt below the middle of the view.
    const platform::Point centre{b.width() / 2, b.height() / 2 + (b.width() <= 320 ? 50 : 0)};
    for (const auto& part : {clockBg, clockHours, clockMinutes, clockSeconds}) {
        part->setCenter(centre);
        addSubview(part);
    }
    // The rings are added after the hands, so they lie above them, and all start hidden until
    // start sets their alpha.
    for (int i = 0; i < 12; ++i) {
        auto ring = View::make<ImageView>(platform::Image::named("timeCircle" + std::to_string(i)));
        ring->setCenter(centre);
        circleViews.push_back(ring);
        addSubview(ring);
    }
    setupComplete = true;
}

// Invalidates the current timer first, so only one tick runs at a time. The timer holds the view
// weakly and invalidates itself once the view is gone. The member pointer lets the same helper
// drive both the slow and the fast tick.
void QLMClockView::replaceTimer(double interval, void (QLMClockView::*tick)()) {
    if (auto t = timer.lock()) t->invalidate();
    std::weak_ptr<QLMClockView> weak = std::static_pointer_cast<QLMClockView>(shared_from_this());
    timer = platform::RunLoop::main().scheduleTimer(interval, true, [weak, tick](platform::Timer& t) {
        if (auto self = weak.lock()) ((*self).*tick)();
        else t.invalidate();
    });
}

// A call while the clock is running only resets speed and the direction flag and returns. A new
// run that goes backwards starts at speed -0.1, ten times the forward start and pointing the other
// way.
void QLMClockView::start(bool forward) {
    reset();
    reversed = !forward;
    if (running) return;
    if (!forward) speed = -0.1;
    if (!setupComplete) build();
    running = true;
    for (const auto& ring : circleViews) ring->setAlpha(0);
    date = now();
    setHands(date);
    replaceTimer(0.95, &QLMClockView::timerFiredSecond);
    std::weak_ptr<QLMClockView> weak = std::static_pointer_cast<QLMClockView>(shared_from_this());
    BKFConvenience::delay(runDelay(), [weak] {
        if (const auto self = weak.lock()) self->beginFastRun();
    });
}

void QLMClockView::timerFiredSecond() {
    date = now();
    setHands(date);
    sound_->playEffect(SoundEffect::ClockTick, false);
    // The tick after the last ring has been lit resets the count and stops the slow timer. That
    // tick still plays its sound.
    if (ringsShown >= static_cast<int>(circleViews.size())) {
        ringsShown = 0;
        if (auto t = timer.lock()) t->invalidate();
        return;
    }
    circleViews[static_cast<std::size_t>(ringsShown)]->setAlpha(1);
    ++ringsShown;
}

void QLMClockView::beginFastRun() {
    // If the clock was stopped or the chat was left during the delay, the fast run is skipped and
    // the clock only reset. The slow timer is then left as it is.
    if (!isActive()) {
        reset();
        return;
    }
    if (auto d = delegate.lock()) d->clockDidBeginRunning();
    replaceTimer(1.0 / 60.0, &QLMClockView::timerFired);
    sound_->playEffect(SoundEffect::ClockRunning, false);
}

void QLMClockView::timerFired() {
    date.secondsSince1970 += speed;
    // Keeps the sign of speed in line with the direction, then lets it grow. Forward: 0.01 × 1.04
    // per tick reaches |speed| > 231000 (step/300 > 1.1) after about 432 ticks, roughly 7.2 s at
    // 60 Hz.
    if ((reversed && speed > 0) || (!reversed && speed < 0)) speed = -speed;
    speed *= speedChange;
    if (auto d = delegate.lock()) d->clockDidChangeSpeed(speed);
    // The second hand fades out completely once |speed| reaches 700. The minute hand fades 60
    // times slower and the hour hand 300 times slower. The timer stops when the hour hand's fade
    // term passes 1.1.
    const double step = std::fabs(speed) / 700;
    clockSeconds->setAlpha(1 - step);
    clockMinutes->setAlpha(1 - step / 60);
    clockHours->setAlpha(1 - step / 60 / 5);
    if (step / 60 / 5 > 1.1) {
        if (auto t = timer.lock()) t->invalidate();
    }
    setHands(date);
}
