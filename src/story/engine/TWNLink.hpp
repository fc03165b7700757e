#pragma once
// One way out of a passage: an answer, a real-time wait, or a read-more
// continuation, with the key of the passage it leads to.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/PlistFwd.hpp"
#include "story/engine/TWNValue.hpp"
#include "utilities/BKFSerializableFwd.hpp"

class TWNLink {
public:
    class Content {
    public:
        struct Text { std::string text; };
        struct WaitMinutes { double minutes = 0; };
        struct Unparsed {};
        struct Invalid {};
        struct ReadMore {};
        using Case = std::variant<Text, WaitMinutes, Unparsed, Invalid, ReadMore>;

        struct SerializeKey {
            static constexpr const char* ContentType = "ContentType";
            static constexpr const char* Text = "Text";
            static constexpr const char* WaitMinutes = "WaitMinutes";
        };

        Content() : case_(Invalid{}) {}
        explicit Content(Case c) : case_(std::move(c)) {}

        static Content text(std::string t) { return Content(Text{std::move(t)}); }
        static Content waitMinutes(double m) { return Content(WaitMinutes{m}); }
        static Content unparsed() { return Content(Unparsed{}); }
        static Content invalid() { return Content(Invalid{}); }
        static Content readMore() { return Content(ReadMore{}); }

        const Case& value() const { return case_; }
        bool isReadMore() const { return std::holds_alternative<ReadMore>(case_); }
        /// The minutes of a wait, or nothing for the other kinds.
        std::optional<double> waitMinutesValue() const;

        BKFSerializable::Dictionary serializeEntries(BKFSerializable::Dictionary dictionary) const;
        static std::optional<Content> fromDictionary(const platform::PlistDictionary* dictionary);

        /// The source form; a wait's minutes as given (no transcription).
        std::string asCode(double minutes) const;

    private:
        Case case_;
    };

    struct SerializeKey {
        static constexpr const char* Content = "Content";
        static constexpr const char* LinkedPassageKey = "LinkedPassageKey";
    };

    Content content;
    std::string linkedPassageKey;

    TWNLink() = default;
    TWNLink(Content content, std::string linkedPassageKey)
        : content(std::move(content)), linkedPassageKey(std::move(linkedPassageKey)) {}

    /// Reads one link markup ("[[text->Target]]", "[[wait:30->Target]]",
    /// "[[readmore->Target]]", "[[Target]]"); nothing for an empty target or
    /// a wait with more than one colon.
    static std::optional<TWNLink> fromMarkup(std::string_view markup, std::int64_t storyId);

    /// The link with inline variables filled into its text and target.
    TWNLink insertingVariables(const TWNVariables& values, const std::string& language) const;

    BKFSerializable::Dictionary serializeEntries(BKFSerializable::Dictionary dictionary) const;
    static std::optional<TWNLink> fromDictionary(const platform::PlistDictionary* dictionary);

    /// The source form, e.g. TWNLink(TWNLink::Content::text("Yes"), "Next§§§1").
    /// While the source printer prints, a wait without amount (-1) in the
    /// second language takes the amount printed for the first.
    std::string asCode() const;

    /// Same key, and contents with equal dictionary forms.
    bool operator==(const TWNLink& other) const;
};

template <>
struct std::hash<TWNLink> {
    /// From the linked passage key alone.
    std::size_t operator()(const TWNLink& link) const noexcept;
};
