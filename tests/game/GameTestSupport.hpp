/*
 * Builders for game-layer test data: one fixed popup and three kinds of story link, each pointing
 * at a given passage key.
 */
#pragma once
// Small builders shared by the game-layer tests.

#include <optional>
#include <string>

#include "game/PopupData.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNPassage.hpp"

// Shown on the watch only, with the same value as its key and its scheduling passage key; it
// carries a fire date only when one is passed.
inline PopupData samplePopup(std::optional<platform::Date> fireDate = std::nullopt) {
    PopupData popup;
    popup.headline = "Reservation";
    popup.body = "Your seat is held.\nPlease confirm.";
    popup.buttonText = "Yes\u00a7No";
    popup.showsOnWatch = true;
    popup.showsOnIOS = false;
    popup.type = QLMButtonType::RedSmall;
    popup.schedulingPassageKey = "PopupReservation\u00a7\u00a7\u00a70";
    popup.key = "PopupReservation\u00a7\u00a7\u00a70";
    popup.fireDate = fireDate;
    return popup;
}

inline TWNLink textLink(const std::string& text, const std::string& key) {
    return TWNLink(TWNLink::Content::text(text), key);
}

// A link whose content is a wait of the given minutes rather than a text.
inline TWNLink waitLink(double minutes, const std::string& key) {
    return TWNLink(TWNLink::Content::waitMinutes(minutes), key);
}

inline TWNLink readMoreLink(const std::string& key) { return TWNLink(TWNLink::Content::readMore(), key); }
