/*
 * Turns frames received from the program into lines for a person, and typed commands into frames
 * to send. show dispatches on the frame kind and decodes message and context frames as remote
 * actions in showAction. That records the offered links, the shown popup's key and its button
 * count. command checks "answer" and "dismiss" against that state before building a frame, and
 * numbers every frame it returns from nextId_. Until a passage or popup has been shown, those two
 * commands are refused.
 */
#include "WatchPeer.hpp"

#include <sstream>
#include <variant>

#include "game/QLMRemoteAction.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/BKFText.hpp"
#include "watch/WatchDataSource.hpp"

namespace {

using platform::PlistDictionary;
using platform::WatchFrame;
using Action = QLMRemoteAction;

// A string is returned as is, an integer in decimal, and a bool as yes or no. Anything else
// becomes "…".
std::string valueText(const platform::PlistValue& value) {
    if (const auto* text = value.string()) return *text;
    if (const auto number = value.integer(); number && value.isInteger()) return std::to_string(*number);
    if (value.isBool()) return *value.boolean() ? "yes" : "no";
    return "…";
}

// Only text links show their own words; the other kinds get a bracketed description.
std::string linkText(const TWNLink& link) {
    return std::visit(
        [](const auto& content) -> std::string {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, TWNLink::Content::Text>) return content.text;
            else if constexpr (std::is_same_v<T, TWNLink::Content::WaitMinutes>)
                return "(wait " + std::to_string(content.minutes) + " min)";
            else if constexpr (std::is_same_v<T, TWNLink::Content::ReadMore>) return "(read more)";
            else return "(go on)";
        },
        link.content.value());
}

}  // namespace

std::string WatchPeer::help() {
    return "Commands: answer N | dismiss N | state | help | quit";
}

std::vector<std::string> WatchPeer::showAction(const PlistDictionary& body) {
    const auto* identifierValue = platform::lookup(body, "Identifier");
    const auto* payload = platform::lookup(body, "Payload");
    const auto identifier =
        identifierValue && identifierValue->string() ? fromRaw<Action::Identifier>(*identifierValue->string())
                                                     : std::nullopt;
    // A missing or non-string identifier, an unknown identifier, or a payload that is absent or
    // not an array all give one placeholder line and change no state.
    if (!identifier || !payload || !payload->array()) return {"(a message that is no action)"};
    // Read without storing what the message carries: the peer has no
    // settings of its own to change.
    const auto action = Action::fromIdentifier(*identifier, *payload->array());
    std::vector<std::string> lines;
    if (const auto* show = action.as<Action::PassageShow>()) {
        const auto& data = show->passageData;
        lines.push_back("— passage " + passageName(data.passageKey) + " —");
        if (!data.answer.empty()) lines.push_back("  you: " + data.answer);
        for (const auto& element : data.messages) {
            // Only text and image elements are shown; other element kinds are skipped.
            if (const auto* text = std::get_if<TWNOutputElement::Text>(&element.value()))
                lines.push_back("  > " + text->text);
            else if (const auto* image = std::get_if<TWNOutputElement::Image>(&element.value()))
                lines.push_back("  [image " + image->fileName + "]");
        }
        // Each passage replaces the links, and the bracketed index printed below is the N that
        // "answer N" takes.
        links_ = data.links;
        for (std::size_t i = 0; i < links_.size(); ++i)
            lines.push_back("  [" + std::to_string(i) + "] " + linkText(links_[i]));
        const WatchDataSource model(data.dictionary());
        lines.push_back("  status: " + rawString(model.connectionStatus()));
    } else if (const auto* popup = action.as<Action::PopupShow>()) {
        popupKey_ = popup->passageKey;
        lines.push_back("— popup " + passageName(popupKey_) + " —");
        // Without popup data, one button is assumed, so "dismiss 0" is still accepted.
        popupButtons_ = 1;
        if (popup->popup) {
            lines.push_back("  " + popup->popup->headline);
            if (!popup->popup->body.empty()) lines.push_back("  " + popup->popup->body);
            std::int64_t index = 0;
            // Two captions are joined by "§" (two bytes in UTF-8).
            std::string text = popup->popup->buttonText;
            std::vector<std::string> buttons;
            // Each find cuts off the caption before "§" and erases through its two bytes. "Yes§No"
            // gives "Yes" and "No", so the count is 2. Text without "§" gives one button, and an
            // empty buttonText gives one empty caption.
            for (std::size_t at; (at = text.find("§")) != std::string::npos; text.erase(0, at + 2))
                buttons.push_back(text.substr(0, at));
            buttons.push_back(text);
            for (const auto& b : buttons) lines.push_back("  (" + std::to_string(index++) + ") " + b);
            popupButtons_ = index;
        }
    } else {
        // When the program dismisses a popup, "dismiss" is refused until the next popup. Any other
        // action is shown only by its description.
        if (action.as<Action::PopupDismiss>()) popupKey_.clear();
        lines.push_back("— " + action.description());
    }
    return lines;
}

std::vector<std::string> WatchPeer::show(const WatchFrame& frame) {
    switch (frame.kind) {
        case WatchFrame::Kind::Message:
        case WatchFrame::Kind::Context: return showAction(frame.body);
        case WatchFrame::Kind::Reply:
        case WatchFrame::Kind::Error: {
            std::vector<std::string> lines;
            // Reply and error frames list every key of their body, with the value shown by
            // valueText.
            for (const auto& [key, value] : frame.body) lines.push_back("  reply: " + key + " = " + valueText(value));
            return lines;
        }
        case WatchFrame::Kind::ComplicationUserInfo:
            return {"  complication: " + rawString(WatchDataSource(frame.body).connectionStatus())};
    }
    // This is reached only for a kind the switch does not name.
    return {};
}

std::optional<WatchFrame> WatchPeer::command(const std::string& line, std::string& error) {
    std::istringstream words(line);
    std::string verb;
    // The first word is the verb, and any words after the number are ignored. An unknown or empty
    // verb returns the help text as the error.
    words >> verb;
    std::optional<Action> action;
    if (verb == "state") {
        action = Action::RequestCurrentState{};
    } else if (verb == "answer" || verb == "dismiss") {
        const auto number = [&]() -> std::optional<std::int64_t> {
            std::string word;
            words >> word;
            return BKFText::readInt64(word);
        }();
        // A word readInt64 does not accept, or a negative number, gets the hint about the
        // bracketed number.
        if (!number || *number < 0) {
            error = "give the number in brackets, e.g. \"" + verb + " 0\"";
            return std::nullopt;
        }
        if (verb == "answer") {
            // The bound is the links of the last passage shown; before any passage, every answer
            // is refused.
            if (*number >= static_cast<std::int64_t>(links_.size())) {
                error = "no answer " + std::to_string(*number) + " is offered";
                return std::nullopt;
            }
            // The frame carries the link's target passage key and the index the person typed.
            action = Action::TappedLink{links_[static_cast<std::size_t>(*number)].linkedPassageKey, *number};
        } else {
            if (popupKey_.empty() || *number >= popupButtons_) {
                error = popupKey_.empty() ? "no popup is shown" : "the popup has no button " + std::to_string(*number);
                return std::nullopt;
            }
            action = Action::PopupDismiss{popupKey_, *number};
        }
    } else {
        error = help();
        return std::nullopt;
    }
    // The body has the same Identifier and Payload keys that showAction reads, plus the sender.
    PlistDictionary body{{"Identifier", std::string(rawValue(action->identifier()))},
                         {"Payload", action->payload()},
                         {"Sender", "Watch"}};
    // Only frames actually returned use up an id; refused commands leave nextId_ unchanged.
    return WatchFrame{WatchFrame::Kind::Message, nextId_++, std::move(body)};
}
