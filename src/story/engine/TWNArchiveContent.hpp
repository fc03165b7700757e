/*
 * Holds one row as a variant of six cases. Each static factory builds exactly one case, and
 * value() exposes the variant so callers can visit it.
 */
#pragma once
// One row of the message archive screen.

#include <string>
#include <utility>
#include <variant>

class TWNArchiveContent {
public:
    struct Text { std::string text; };
    struct LinkText { std::string text; };
    struct Image { std::string fileName; std::string subtitle; };
    // None, End and Start carry no data; the case itself is the whole information.
    struct None {};
    struct End {};
    struct Start {};
    using Case = std::variant<Text, LinkText, Image, None, End, Start>;

    explicit TWNArchiveContent(Case c) : case_(std::move(c)) {}

    static TWNArchiveContent text(std::string t) { return TWNArchiveContent(Text{std::move(t)}); }
    static TWNArchiveContent linkText(std::string t) { return TWNArchiveContent(LinkText{std::move(t)}); }
    static TWNArchiveContent image(std::string fileName, std::string subtitle) {
        return TWNArchiveContent(Image{std::move(fileName), std::move(subtitle)});
    }
    static TWNArchiveContent none() { return TWNArchiveContent(None{}); }
    static TWNArchiveContent end() { return TWNArchiveContent(End{}); }
    static TWNArchiveContent start() { return TWNArchiveContent(Start{}); }

    // Returned by reference, so it is valid only while this object lives.
    const Case& value() const { return case_; }

private:
    Case case_;
};
