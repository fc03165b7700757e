// The end of the game in the chat: the clock runs forwards for the booked
// ending and backwards for the cancelled one, the answer line shows a
// closing quote, and when the clock begins its fast run the screen shakes
// harder and harder until the sheet asks to move on to the end screen.

#include "audio/SoundManager.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

/// The end sound plays, and the end screen is asked for, this long before
/// the clock's fast run is over; the shake lasts this long beyond it.
constexpr double endLeadTime = 0.6;

}  // namespace

void QLMChatSheetController::showClock() {
    auto clockView = clock.lock();
    if (!clockView) return;
    hide(false);
    if (!messages.empty()) messages.front()->showTyping(false, [] {});

    auto source = dataSource();
    const bool booked = source && source->currentPassageKey().rfind(endBookedPrefix, 0) == 0;
    const std::string quote = localized(booked ? "ClockQuoteBooked" : "ClockQuoteCanceled");
    showAnswer(true, false, TWNOutputElement::link(TWNLink(TWNLink::Content::text(quote), "")), [] {});

    if (source && services_.persistence->uiState() == QLMUIState::chat) {
        clockView->setHidden(false);
        clockView->delegate = std::static_pointer_cast<QLMChatSheetController>(shared_from_this());
        clockView->start(booked);
    }
}

void QLMChatSheetController::clockDidBeginRunning() {
    auto clockView = clock.lock();
    if (!clockView) return;
    shake();
    // The move to the end screen goes on whatever hides the chat meanwhile.
    later(clockView->runDuration() - endLeadTime, Until::Gone, [this] {
        services_.sound->playEffect(SoundEffect::ClockEnd, false);
        later(0, Until::Gone, [this] {
            if (auto c = clock.lock()) c->stop();
            if (auto d = delegate()) d->handleCommand(*QLMSheet::Command::plain(QLMSheet::Command::Case::transitionToEndScreen));
        });
    });
}

void QLMChatSheetController::clockDidChangeSpeed(double) {}

const std::vector<double>& QLMChatSheetController::shakeOffsets() {
    static const std::vector<double> offsets = [] {
        std::vector<double> v(103, 0.0);
        for (int i = 0; i < 32; ++i) v.push_back(i % 2 == 0 ? 0.5 : -0.5);
        const double rising[] = {
            1,  1,  -1, 1,  -1, 1,  -1, 1,  1,   -1, 1,  -1,  1,  1,   -1, 1,  -1, -2,  2,  -2,  2,  -2, 2,
            -2, 2,  -2, 2,  -2, 2,  -2, 2,  -2,  2,  -2, 2,   -2, 2,   -2, 2,  3,  -3,  3,  -3,  -3, 3,  -3,
            -3, 3,  -3, 4,  -4, 4,  -4, -5, 5,   -5, 5,  -5,  5,  -7,  7,  -7, 7,  -8,  8,  -9,  9,  -9, 9,
            -10, 10, -10, 10, -10, 10, -10, 10, -20, 20, -20, 20, -20, 20, -20, 20, -30, 30, -40, 40, 0};
        v.insert(v.end(), std::begin(rising), std::end(rising));
        return v;
    }();
    return offsets;
}

void QLMChatSheetController::shake() {
    auto clockView = clock.lock();
    if (!clockView) return;
    platform::KeyframeAnimation animation;
    animation.keyPath = "position.x";
    animation.values = shakeOffsets();
    animation.duration = clockView->runDuration() + endLeadTime;
    animation.additive = true;
    view()->addKeyframeAnimation(std::move(animation));
}
