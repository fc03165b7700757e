#pragma once
// Every action that changes the course of the game: a push of the big
// button and the steps of the start sequence, a shown or dismissed popup, a
// tapped answer, the display of a passage, a command from the story, an
// entered cancel-trip code, a restart, a request for the current state. The
// remote player runs each one in three phases; between the phone and the
// watch an action travels as a message dictionary with a positional
// payload:
//
//   { "Identifier": "tappedLink", "Payload": ["Start§§§1", 1],
//     "Sender": "IOS", "Translations": {...}, "Language": "de-DE" }
//
// A received message is outside input: `receiveMessage` checks every entry
// (types, element counts, indices, sizes, finite numbers) before it uses
// any, and a message it refuses changes nothing and says why.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "game/PassageData.hpp"
#include "game/PopupData.hpp"
#include "platform/PlistValue.hpp"
#include "platform/ThrownErrors.hpp"
#include "story/engine/TWNOutputElement.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/QLMRemoteActionSender.hpp"

class QLMRemoteAction {
public:
    using Sender = QLMRemoteActionSender;

    enum class Identifier {
        restartGame,
        buttonShowButton,
        buttonPushButton,
        buttonStartUploadPhase,
        buttonStopUploadPhase,
        buttonShowWelcome,
        buttonShowPopup,
        buttonLeaveToChat,
        popupDismiss,
        popupShow,
        cancelTripNotificationSchedule,
        tappedLink,
        passageShow,
        activateReferenceDate,
        processCommand,
        cancelTripShow,
        cancelTripEnteredCode,
        requestCurrentState,
        none,
    };

    enum class Key { Identifier, Payload, Sender, Translations, Language };

    enum class Phase { BeforeInterface, DuringInterface, AfterInterface };

    /// What the delegates of the remote player throw and what the player
    /// reports to an action's completion. The error code is the position.
    enum class ErrorCode {
        unknown,
        wrongState,
        notImplemented,
        outOfBounds,
        storyMissing,
        delegateMissing,
        popupPassageMissing,
        viewCouldNotBeLoaded,
        mustBeSentFromWatch,
        wrongInterfacePhase,
        passageDataMissing,
        malformedCommand,
        referenceDateAlreadyActivated,
    };

    /// Why a received message was refused.
    enum class MessageError {
        missingIdentifier,  // "Identifier" absent or not a text
        missingPayload,     // "Payload" absent or not a list
        unknownIdentifier,  // no action has that identifier
        malformedPayload,   // the payload does not fit its identifier
        tooLarge,           // too deep, too many values or a text too long
    };

    // Cases, in identifier order.
    struct RestartGame {};
    struct ButtonShowButton {};
    struct ButtonPushButton { std::string text; };
    struct ButtonStartUploadPhase { std::int64_t index = 0; std::string text; };
    struct ButtonStopUploadPhase { std::string text; };
    struct ButtonShowWelcome { std::string text; };
    struct ButtonShowPopup {};
    struct ButtonLeaveToChat {};
    struct PopupDismiss { std::string passageKey; std::int64_t buttonIndex = 0; };
    struct PopupShow { std::string passageKey; std::optional<PopupData> popup; };
    struct CancelTripNotificationSchedule {
        platform::Date date;
        std::string passageKey;
        std::optional<PopupData> popup;
    };
    struct TappedLink { std::string passageKey; std::int64_t index = 0; };
    struct PassageShow { PassageData passageData; };
    struct ActivateReferenceDate { std::string passageKey; std::int64_t followedLinksCount = 0; platform::Date date; };
    struct ProcessCommand {
        std::string passageKey;
        std::int64_t followedLinksCount = 0;
        TWNOutputElement element;
    };
    struct CancelTripShow {};
    struct CancelTripEnteredCode { std::string code; };
    struct RequestCurrentState {};
    struct None {};

    using Case = std::variant<RestartGame, ButtonShowButton, ButtonPushButton, ButtonStartUploadPhase,
                              ButtonStopUploadPhase, ButtonShowWelcome, ButtonShowPopup, ButtonLeaveToChat,
                              PopupDismiss, PopupShow, CancelTripNotificationSchedule, TappedLink, PassageShow,
                              ActivateReferenceDate, ProcessCommand, CancelTripShow, CancelTripEnteredCode,
                              RequestCurrentState, None>;

    QLMRemoteAction() : case_(None{}) {}
    QLMRemoteAction(Case c) : case_(std::move(c)) {}
    /// From one case: QLMRemoteAction(QLMRemoteAction::TappedLink{"A§§§1", 0}).
    template <typename T>
        requires std::is_constructible_v<Case, T&&> && (!std::is_same_v<std::decay_t<T>, Case>) &&
                 (!std::is_same_v<std::decay_t<T>, QLMRemoteAction>)
    QLMRemoteAction(T&& c) : case_(std::forward<T>(c)) {}

    const Case& value() const { return case_; }
    template <typename T>
    const T* as() const { return std::get_if<T>(&case_); }

    Identifier identifier() const { return static_cast<Identifier>(case_.index()); }
    /// The positional payload; empty for the cases without one.
    platform::PlistArray payload() const;

    /// The message: identifier, payload, the writing platform as sender
    /// (whoever applied the action), the watch's interface texts and the
    /// chosen language, `language` (its locale identifier text).
    platform::PlistDictionary dictionary(const std::string& language) const;

    /// The action for an identifier and a positional payload; `none` when
    /// the payload does not fit the identifier.
    static QLMRemoteAction fromIdentifier(Identifier identifier, const platform::PlistArray& payload);

    struct Received;
    /// Reads a received message. Only when the whole message is sound does
    /// it take effect beyond its result: a "Translations" table of texts
    /// replaces the localisation service's table, and a "Language" that
    /// names a locale identifier comes back as `language`, for the receiver
    /// to make the chosen language. A refused message changes nothing.
    static Received receiveMessage(const platform::PlistDictionary& message);
    /// receiveMessage's action: `none` for a refused message.
    static QLMRemoteAction fromDictionary(const platform::PlistDictionary& message);
    /// The sender a message names; Undefined for anything but the three
    /// sender texts.
    static Sender sender(const platform::PlistDictionary& message);

    /// "tappedLink(Start§§§1, 1)": the case name and the payload values.
    std::string description() const;

    /// The link to the localisation service, which lives further up: the
    /// interface texts the watch needs (for outgoing messages) and where a
    /// received table goes. Without it, messages carry an empty table and
    /// received tables are dropped.
    struct TranslationExchange {
        std::function<std::map<std::string, std::string>()> watchTranslations;
        std::function<void(std::map<std::string, std::string>)> replaceTranslationDict;
    };
    static void setTranslationExchange(TranslationExchange exchange);

    /// Limits on a received message.
    static constexpr std::size_t maximumTextBytes = 64 * 1024;
    static constexpr std::size_t maximumValueCount = 100'000;
    static constexpr int maximumDepth = 16;

    /// Equal case and equal payload (nested values by their dictionary forms).
    bool operator==(const QLMRemoteAction& other) const;

private:
    Case case_;
};

struct QLMRemoteAction::Received {
    QLMRemoteAction action;             // `none` when refused
    std::optional<MessageError> error;  // why it was refused
    std::optional<std::string> language;  // the locale identifier a sound message names
};

/// The text before the first "§" of a passage key; the whole text when it
/// holds none ("Start§§§1" gives "Start").
std::string passageName(const std::string& passageKey);

/// The error's name ("wrongState") and its numeric code (its position).
std::string_view errorCodeName(QLMRemoteAction::ErrorCode code);
inline int errorCodeValue(QLMRemoteAction::ErrorCode code) { return static_cast<int>(code); }
/// A task, a timer or an action that throws one of these names it on the
/// console.
inline const bool kRemoteActionErrorCodesNamed = platform::nameThrownErrorCodes<QLMRemoteAction::ErrorCode>(
    "QLMRemoteAction::ErrorCode", [](QLMRemoteAction::ErrorCode code) { return errorCodeName(code); });
std::string_view messageErrorName(QLMRemoteAction::MessageError error);

template <>
struct BKFRawValues<QLMRemoteAction::Identifier> {
    using I = QLMRemoteAction::Identifier;
    static constexpr std::array<std::pair<I, std::string_view>, 19> table{{
        {I::restartGame, "restartGame"},
        {I::buttonShowButton, "buttonShowButton"},
        {I::buttonPushButton, "buttonPushButton"},
        {I::buttonStartUploadPhase, "buttonStartUploadPhase"},
        {I::buttonStopUploadPhase, "buttonStopUploadPhase"},
        {I::buttonShowWelcome, "buttonShowWelcome"},
        {I::buttonShowPopup, "buttonShowPopup"},
        {I::buttonLeaveToChat, "buttonLeaveToChat"},
        {I::popupDismiss, "popupDismiss"},
        {I::popupShow, "popupShow"},
        {I::cancelTripNotificationSchedule, "cancelTripNotificationSchedule"},
        {I::tappedLink, "tappedLink"},
        {I::passageShow, "passageShow"},
        {I::activateReferenceDate, "activateReferenceDate"},
        {I::processCommand, "processCommand"},
        {I::cancelTripShow, "cancelTripShow"},
        {I::cancelTripEnteredCode, "cancelTripEnteredCode"},
        {I::requestCurrentState, "requestCurrentState"},
        {I::none, "none"},
    }};
};

template <>
struct BKFRawValues<QLMRemoteAction::Key> {
    using K = QLMRemoteAction::Key;
    static constexpr std::array<std::pair<K, std::string_view>, 5> table{{
        {K::Identifier, "Identifier"},
        {K::Payload, "Payload"},
        {K::Sender, "Sender"},
        {K::Translations, "Translations"},
        {K::Language, "Language"},
    }};
};

template <>
struct BKFRawValues<QLMRemoteAction::Phase> {
    using P = QLMRemoteAction::Phase;
    static constexpr std::array<std::pair<P, std::string_view>, 3> table{{
        {P::BeforeInterface, "BeforeInterface"},
        {P::DuringInterface, "DuringInterface"},
        {P::AfterInterface, "AfterInterface"},
    }};
};
