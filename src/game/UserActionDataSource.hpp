/*
 * Declares an abstract interface whose members, apart from the destructor, are all const pure
 * virtual queries. An implementation answers them from the game flow's current story: messages and
 * links, the current passage and its counts, flags for the end of the game and the chat, dates,
 * archive content and per-passage popup data. Nothing here changes state; changes go through
 * UserActionDelegate. The default fireDate of popupData is bound by the static type called
 * through, since default arguments of virtual functions are not looked up dynamically.
 */
#pragma once
// What the sheets read from the game flow. Read-only; sheets hold it weakly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/PopupData.hpp"
#include "platform/PlistValue.hpp"
#include "story/engine/TWNArchiveContent.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNOutputElement.hpp"

class UserActionDataSource {
public:
    // Virtual, so an implementation deleted through a pointer to this interface runs its own
    // destructor.
    virtual ~UserActionDataSource() = default;

    virtual std::vector<TWNOutputElement> messages() const = 0;
    virtual std::vector<TWNLink> links() const = 0;
    virtual TWNLink lastFollowedLink() const = 0;
    virtual std::optional<platform::Date> fireDate() const = 0;
    virtual std::vector<TWNOutputElement> musicElements() const = 0;
    virtual std::vector<TWNOutputElement> soundEffectElements() const = 0;
    virtual std::string currentPassageKey() const = 0;
    virtual std::int64_t linksFollowedCount() const = 0;
    virtual std::string stringValue(const std::string& key) const = 0;
    virtual std::optional<TWNLink> autoSwitchLink() const = 0;
    virtual bool endGame() const = 0;
    virtual bool chatStarted() const = 0;
    virtual bool endGameFinished() const = 0;
    virtual bool endScreen() const = 0;
    /// Throws QLMRemoteAction::ErrorCode::storyMissing without a story.
    virtual PopupData popupData(const std::string& passageKey,
                                std::optional<platform::Date> fireDate = std::nullopt) const = 0;
    virtual bool isEndGame() const = 0;
    virtual std::string newMessagesText() const = 0;
    virtual platform::Date referenceDate() const = 0;
    virtual bool awaitsPlayerAction() const = 0;
    virtual std::vector<TWNArchiveContent> archiveContent() const = 0;
    /// True once the wait of the current answers has run out.
    virtual bool isWaiting() const = 0;
    virtual bool constantFlag() const = 0;
    virtual bool clockVisible() const = 0;
    virtual double minutesSinceFireDate() const = 0;
    virtual std::string passThroughText(const std::string& text) const = 0;
};
