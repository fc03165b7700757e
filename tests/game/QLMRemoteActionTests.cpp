/*
 * Checks the message form of QLMRemoteAction. Each action writes a five-entry dictionary of
 * identifier, sender, language, translations and a positional payload, and receiveMessage reads it
 * back into an equal action. Receiving also hands a well-typed translation table to an exchange
 * the fixture installs, and returns a language it recognises. A bad identifier or payload gives
 * the none action with an error and hands nothing over. The exchange is set through a static call,
 * so the fixture installs it for each test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/QLMRemoteAction.hpp"
#include "game/GameTestSupport.hpp"

namespace {

using Action = QLMRemoteAction;
using platform::Date;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using Error = Action::MessageError;

const std::string kStart = "Start\u00a7\u00a7\u00a71";

// A snapshot with messages, two links and a reference date, so the passageShow round trip carries
// non-default data.
PassageData sampleSnapshot() {
    return PassageData(kStart, 4, "Go left",
                       {TWNPassage::OutputElement::text("Hello?"), TWNPassage::OutputElement::image("map.png", "Map")},
                       {textLink("Yes", "Yes\u00a7\u00a7\u00a71"), waitLink(30, "Later\u00a7\u00a7\u00a71")}, 30, 2, -1,
                       Date{1'800'000'100.0});
}

// Records what received messages hand to the localisation service.
class TranslationExchangeTest : public ::testing::Test {
protected:
    // The first function supplies the table written into outgoing messages; the second records
    // each table a received message hands over.
    TranslationExchangeTest() {
        Action::setTranslationExchange({
            [] { return std::map<std::string, std::string>{{"ConnectionLost", "Connection lost"}}; },
            [this](std::map<std::string, std::string> table) { replaced.push_back(std::move(table)); },
        });
    }
    // Clearing the exchange stops a recorder that captures `this` from outliving the fixture.
    ~TranslationExchangeTest() override { Action::setTranslationExchange({}); }

    std::vector<std::map<std::string, std::string>> replaced;
};

TEST_F(TranslationExchangeTest, EveryActionReadsBackFromItsMessage) {
    const PopupData popup = samplePopup(Date{1'800'000'500.0});
    // At least one action per identifier, with optional popups both present and absent where a
    // variant has them.
    const std::vector<Action> actions = {
        Action::RestartGame{},
        Action::ButtonShowButton{},
        Action::ButtonPushButton{"Connecting…"},
        Action::ButtonStartUploadPhase{3, "Uploading memories"},
        Action::ButtonStopUploadPhase{"Done"},
        Action::ButtonShowWelcome{"Welcome"},
        Action::ButtonShowPopup{},
        Action::ButtonLeaveToChat{},
        Action::PopupDismiss{"PopupReservation\u00a7\u00a7\u00a70", 1},
        Action::PopupShow{"PopupReservation\u00a7\u00a7\u00a70", popup},
        Action::PopupShow{"PopupReservation\u00a7\u00a7\u00a70", std::nullopt},
        Action::CancelTripNotificationSchedule{Date{1'800'003'600.5}, "PopupCancel\u00a7\u00a7\u00a70", popup},
        Action::CancelTripNotificationSchedule{Date{1'800'003'600.0}, "PopupCancel\u00a7\u00a7\u00a70", std::nullopt},
        Action::TappedLink{kStart, 1},
        Action::PassageShow{sampleSnapshot()},
        Action::ActivateReferenceDate{kStart, 7, Date{1'800'000'000.25}},
        Action::ProcessCommand{kStart, 7,
                               TWNPassage::OutputElement::command("ScheduleCancelTripNotification",
                                                                  TWNValue::stringValue("PopupCancel"))},
        Action::CancelTripShow{},
        Action::CancelTripEnteredCode{"B\u2013C\u2013D\u2013E\u2013F"},
        Action::RequestCurrentState{},
        Action::None{},
    };
    // Marks identifiers seen, so an identifier with no action in the list fails the check after
    // the loop.
    std::vector<bool> seen(allCases<Action::Identifier>().size(), false);
    for (const auto& action : actions) {
        SCOPED_TRACE(action.description());
        seen[static_cast<std::size_t>(action.identifier())] = true;
        const PlistDictionary message = action.dictionary("system_language");
        // Five entries for each action, whatever its payload.
        EXPECT_EQ(message.size(), 5u);
        EXPECT_EQ(message.at("Identifier"), PlistValue(rawString(action.identifier())));
        EXPECT_EQ(message.at("Sender"), PlistValue("IOS"));
        EXPECT_EQ(message.at("Language"), PlistValue("system_language"));
        EXPECT_EQ(message.at("Translations"), PlistValue(PlistDictionary{{"ConnectionLost", "Connection lost"}}));

        const auto received = Action::receiveMessage(message);
        EXPECT_EQ(received.error, std::nullopt);
        EXPECT_EQ(received.action, action);
        EXPECT_EQ(received.language, "system_language");
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "identifier " << i << " not covered";
}

TEST_F(TranslationExchangeTest, PayloadsArePositional) {
    // Payload elements follow field order. An absent optional popup is left off the end rather
    // than written as a null; a present one is written as its dictionary with format version 0.1.
    EXPECT_EQ(Action(Action::TappedLink{kStart, 1}).payload(), (PlistArray{kStart, 1}));
    EXPECT_EQ(Action(Action::ButtonStartUploadPhase{2, "x"}).payload(), (PlistArray{2, "x"}));
    EXPECT_EQ(Action(Action::PopupShow{"P", std::nullopt}).payload(), (PlistArray{"P"}));
    EXPECT_EQ(Action(Action::CancelTripNotificationSchedule{Date{5}, "P", std::nullopt}).payload(),
              (PlistArray{Date{5}, "P"}));
    const auto withPopup = Action(Action::PopupShow{"P", samplePopup()}).payload();
    ASSERT_EQ(withPopup.size(), 2u);
    EXPECT_EQ(withPopup[1].dictionary()->at("DataFormatVersion"), PlistValue(0.1));
    EXPECT_EQ(Action(Action::RestartGame{}).payload(), PlistArray{});
}

TEST_F(TranslationExchangeTest, WhatASoundMessageBringsAlong) {
    // A payload-less action ignores what its payload holds; a whole real
    // counts as an integer; the table takes effect and a known language
    // comes back for the receiver to keep.
    auto received = Action::receiveMessage({{"Identifier", "restartGame"},
                                            {"Payload", PlistArray{1, 2}},
                                            {"Translations", PlistDictionary{{"Show", "Zeigen"}}},
                                            {"Language", "de-DE"}});
    EXPECT_EQ(received.action.identifier(), Action::Identifier::restartGame);
    // The table reached the exchange exactly once.
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0], (std::map<std::string, std::string>{{"Show", "Zeigen"}}));
    EXPECT_EQ(received.language, "de-DE");

    // 1.0 is read as index 1, and a message with no Language entry gives no language.
    received = Action::receiveMessage({{"Identifier", "tappedLink"}, {"Payload", PlistArray{kStart, 1.0}}});
    EXPECT_EQ(received.action, Action(Action::TappedLink{kStart, 1}));
    EXPECT_EQ(received.language, std::nullopt);

    // An ill-typed table or an unknown language is left out; the action
    // still counts.
    received = Action::receiveMessage({{"Identifier", "cancelTripShow"},
                                       {"Payload", PlistArray{}},
                                       {"Translations", PlistDictionary{{"Show", 3}}},
                                       {"Language", "tlh-QO"}});
    // The action is still read, while the ill-typed table is not handed over and the unrecognised
    // language is dropped.
    EXPECT_EQ(received.action.identifier(), Action::Identifier::cancelTripShow);
    EXPECT_EQ(replaced.size(), 1u);
    EXPECT_EQ(received.language, std::nullopt);

    // An empty snapshot dictionary gives a snapshot of defaults.
    received = Action::receiveMessage({{"Identifier", "passageShow"}, {"Payload", PlistArray{PlistDictionary{}}}});
    // as<> gives null for any other variant, so this first checks the kind.
    ASSERT_NE(received.action.as<Action::PassageShow>(), nullptr);
    EXPECT_EQ(received.action.as<Action::PassageShow>()->passageData, PassageData());
}

TEST_F(TranslationExchangeTest, BadMessagesAreRefusedAndChangeNothing) {
    PlistDictionary popupWithoutHeadline = BKFSerializable::serialize(samplePopup());
    popupWithoutHeadline.erase("Headline");
    // Builds 41 levels of nested arrays; as a payload element this must be refused as too large
    // even for restartGame.
    PlistValue deep = PlistArray{};
    for (int i = 0; i < 40; ++i) deep = PlistArray{deep};
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* what;
        PlistValue identifier;
        std::optional<PlistValue> payload;
        Error error;
    };
    // restartGame ignores what its payload holds but still needs an array. Indices must be
    // non-negative integers that fit in 64 bits, so texts, booleans, fractions and 1e19 fail.
    // Extra or missing elements fail, as does a popup lacking a required entry, and a text one
    // byte over maximumTextBytes is too large.
    const std::vector<Case> cases = {
        {"no payload, even for restartGame", "restartGame", std::nullopt, Error::missingPayload},
        {"a text as payload", "restartGame", PlistValue("[]"), Error::missingPayload},
        {"a number as identifier", 3, PlistArray{}, Error::missingIdentifier},
        {"identifier in the wrong case", "tappedlink", PlistArray{kStart, 1}, Error::unknownIdentifier},
        {"index as text", "tappedLink", PlistArray{kStart, "1"}, Error::malformedPayload},
        {"three elements", "tappedLink", PlistArray{kStart, 1, 2}, Error::malformedPayload},
        {"negative index", "tappedLink", PlistArray{kStart, -1}, Error::malformedPayload},
        {"fractional index", "tappedLink", PlistArray{kStart, 1.5}, Error::malformedPayload},
        {"boolean index", "popupDismiss", PlistArray{kStart, true}, Error::malformedPayload},
        {"index beyond 64 bits", "popupDismiss", PlistArray{kStart, 1e19}, Error::malformedPayload},
        {"popup lacking a headline", "popupShow", PlistArray{"P", popupWithoutHeadline}, Error::malformedPayload},
        {"popup plus an extra element", "popupShow",
         PlistArray{"P", BKFSerializable::serialize(samplePopup()), 1}, Error::malformedPayload},
        {"schedule date as text", "cancelTripNotificationSchedule", PlistArray{"tomorrow", "P"},
         Error::malformedPayload},
        {"schedule date not a number", "cancelTripNotificationSchedule", PlistArray{Date{nan}, "P"},
         Error::malformedPayload},
        {"reference date missing", "activateReferenceDate", PlistArray{kStart, 1}, Error::malformedPayload},
        {"negative link count", "activateReferenceDate", PlistArray{kStart, -3, Date{1}}, Error::malformedPayload},
        {"element of no kind", "processCommand", PlistArray{kStart, 0, PlistDictionary{{"ContentType", "nope"}}},
         Error::malformedPayload},
        {"snapshot as text", "passageShow", PlistArray{"snapshot"}, Error::malformedPayload},
        {"code missing", "cancelTripEnteredCode", PlistArray{}, Error::malformedPayload},
        {"an over-long text", "cancelTripEnteredCode",
         PlistArray{std::string(Action::maximumTextBytes + 1, 'A')}, Error::tooLarge},
        {"nested too deep", "restartGame", PlistArray{deep}, Error::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each bad message also carries a good table, a known language and a sender, so the checks
        // below show that a refusal discards them.
        PlistDictionary message{{"Identifier", c.identifier},
                                {"Translations", PlistDictionary{{"Show", "Zeigen"}}},
                                {"Language", "de-DE"},
                                {"Sender", "Watch"}};
        if (c.payload) message["Payload"] = *c.payload;
        const auto received = Action::receiveMessage(message);
        EXPECT_EQ(received.error, c.error);
        EXPECT_EQ(received.action.identifier(), Action::Identifier::none);
        EXPECT_EQ(received.language, std::nullopt);
        // fromDictionary also gives the none action for the same message.
        EXPECT_EQ(Action::fromDictionary(message).identifier(), Action::Identifier::none);
    }
    // No refused message reached the exchange.
    EXPECT_TRUE(replaced.empty());
}

// Only "Watch", "IOS" and "Undefined" in exact case name a sender; anything else, or no entry, is
// Undefined.
TEST(QLMRemoteActionSender, OnlyTheThreeExactTextsNameASender) {
    const std::vector<std::pair<PlistDictionary, Action::Sender>> cases = {
        {{{"Sender", "Watch"}}, Action::Sender::Watch},
        {{{"Sender", "IOS"}}, Action::Sender::IOS},
        {{{"Sender", "Undefined"}}, Action::Sender::Undefined},
        {{{"Sender", "ios"}}, Action::Sender::Undefined},
        {{{"Sender", 1}}, Action::Sender::Undefined},
        {{}, Action::Sender::Undefined},
    };
    for (const auto& [message, sender] : cases) EXPECT_EQ(Action::sender(message), sender);
}

// The name is the text before the first section sign, or the whole text when there is none.
TEST(QLMRemoteActionPassageName, TheTextBeforeTheFirstSectionSign) {
    EXPECT_EQ(passageName(kStart), "Start");
    EXPECT_EQ(passageName(""), "");
    EXPECT_EQ(passageName("NoSign"), "NoSign");
    EXPECT_EQ(passageName("A\u00a7B\u00a7C"), "A");
    EXPECT_EQ(passageName("\u00a7\u00a7\u00a71"), "");
}

}  // namespace
