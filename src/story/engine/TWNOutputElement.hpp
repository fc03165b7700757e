/*
 * Defines the element a passage evaluation hands to the chat as a tagged union over ten cases,
 * with conversions to a diagnostic source form and to and from a property-list dictionary. A
 * case's kind comes from the variant index, and its name comes from the BKFRawValues table below.
 * That name is written under ContentType so that fromDictionary can pick the case before reading
 * the case's own keys.
 */
#pragma once
// What evaluating a passage produces for the chat: a text, an image, a link
// to offer, a delay, an automatic switch, a command, a sound effect, music,
// or the answer the player chose, with their stored (dictionary) forms.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/PlistFwd.hpp"
#include "story/engine/TWNCondition.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNValue.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/BKFSerializableFwd.hpp"

class TWNOutputElement {
public:
    struct Text { std::string text; };
    struct Image { std::string fileName; std::string subtitle; };
    struct Link { TWNLink link; };
    // fromDictionary passes the stored value through TWNMarkup::readableDelaySeconds, so a stored
    // not-a-number arrives here as -1.
    struct DelaySeconds { double seconds = 0; };
    struct AutoSwitchIf { TWNCondition condition; TWNLink link; };
    struct Command { std::string name; std::optional<TWNValue> value; };
    struct SoundEffect { std::string fileName; std::string subtitle; };
    struct Music { std::string fileName; std::string subtitle; };
    struct LinkAnswer { TWNLink link; };
    struct Empty {};
    using Case =
        std::variant<Text, Image, Link, DelaySeconds, AutoSwitchIf, Command, SoundEffect, Music, LinkAnswer, Empty>;

    /// The kinds of output element, by the names used in stored forms.
    enum class RawValue { text, image, link, delaySeconds, empty, autoSwitchIf, command, soundEffect, music, linkAnswer };

    // Keys of the stored form. Minutes holds the DelaySeconds value unconverted, in seconds.
    // Payload is present only for a command that has a value.
    struct SerializeKey {
        static constexpr const char* ContentType = "ContentType";
        static constexpr const char* Text = "Text";
        static constexpr const char* FileName = "FileName";
        static constexpr const char* Subtitle = "Subtitle";
        static constexpr const char* Link = "Link";
        static constexpr const char* Command = "Command";
        static constexpr const char* Payload = "Payload";
        static constexpr const char* Conditional = "Conditional";
        static constexpr const char* Minutes = "Minutes";
        static constexpr const char* LinkAnswer = "LinkAnswer";
    };

    // A default element is the Empty case, whose stored form holds only ContentType.
    TWNOutputElement() : case_(Empty{}) {}
    explicit TWNOutputElement(Case c) : case_(std::move(c)) {}

    static TWNOutputElement text(std::string t) { return TWNOutputElement(Text{std::move(t)}); }
    static TWNOutputElement image(std::string f, std::string s) { return TWNOutputElement(Image{std::move(f), std::move(s)}); }
    static TWNOutputElement link(TWNLink l) { return TWNOutputElement(Link{std::move(l)}); }
    static TWNOutputElement delaySeconds(double d) { return TWNOutputElement(DelaySeconds{d}); }
    static TWNOutputElement autoSwitchIf(TWNCondition c, TWNLink l) {
        return TWNOutputElement(AutoSwitchIf{std::move(c), std::move(l)});
    }
    static TWNOutputElement command(std::string n, std::optional<TWNValue> v) {
        return TWNOutputElement(Command{std::move(n), std::move(v)});
    }
    static TWNOutputElement soundEffect(std::string f, std::string s) {
        return TWNOutputElement(SoundEffect{std::move(f), std::move(s)});
    }
    static TWNOutputElement music(std::string f, std::string s) { return TWNOutputElement(Music{std::move(f), std::move(s)}); }
    static TWNOutputElement linkAnswer(TWNLink l) { return TWNOutputElement(LinkAnswer{std::move(l)}); }
    static TWNOutputElement empty() { return TWNOutputElement(Empty{}); }

    const Case& value() const { return case_; }
    Case& value() { return case_; }
    // Derived from the variant index rather than stored, so it cannot disagree with the held case.
    RawValue kind() const;
    /// The raw value of the element's kind ("text", "link", ...).
    std::string contentType() const;

    /// A source-like form for diagnostics.
    std::string asCode() const;

    // Takes the dictionary by value, adds ContentType and the held case's keys, and returns it.
    // Keys already present that the case does not write are left as they are; the exception is
    // Payload, which a command without a value removes.
    BKFSerializable::Dictionary serializeEntries(BKFSerializable::Dictionary dictionary) const;
    // Gives nothing for a null dictionary, a missing or unknown ContentType, or a case whose
    // required keys are missing or of the wrong type.
    static std::optional<TWNOutputElement> fromDictionary(const platform::PlistDictionary* dictionary);

private:
    Case case_;
};

// Pairs each kind with its stored name for rawString and fromRaw. The ten rows must stay in step
// with RawValue, and a renamed string stops stored forms that use the old name from parsing.
template <>
struct BKFRawValues<TWNOutputElement::RawValue> {
    using R = TWNOutputElement::RawValue;
    static constexpr std::array<std::pair<R, std::string_view>, 10> table{{
        {R::text, "text"},
        {R::image, "image"},
        {R::link, "link"},
        {R::delaySeconds, "delaySeconds"},
        {R::empty, "empty"},
        {R::autoSwitchIf, "autoSwitchIf"},
        {R::command, "command"},
        {R::soundEffect, "soundEffect"},
        {R::music, "music"},
        {R::linkAnswer, "linkAnswer"},
    }};
};
