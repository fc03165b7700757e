#pragma once
// What a start of the program asks for, from its command line or handed
// over from a later start: open a quillmere: link, or deliver the
// notification the player clicked while the game was closed.
//
// A link must be ours ("quillmere:", any case), at most kMaxLinkLength
// bytes, valid UTF-8 without blanks or control characters, with well-formed
// percent escapes. Anything else is refused with one line that says why.

#include <optional>
#include <string>
#include <vector>

#include "platform/PlistValue.hpp"

class AppDelegate;

struct QLMStartRequest {
    /// Links to open, in order.
    std::vector<std::string> links;
    /// The user info of a notification the program was opened from.
    std::optional<platform::PlistDictionary> notification;
    /// One line per refused argument.
    std::vector<std::string> refused;
};

class QLMStartArguments {
public:
    static constexpr std::size_t kMaxLinkLength = 2048;

    /// The arguments after the program's name.
    static QLMStartRequest parse(const std::vector<std::string>& arguments);
    /// Why `link` is refused; nothing for a link of ours.
    static std::optional<std::string> linkProblem(const std::string& link);
    /// Hands the request to the delegate: links to openURL (a link without a
    /// query is declined there, with one line), the notification as
    /// received. Prints the refused lines. True when anything reached it.
    static bool deliver(const QLMStartRequest& request, AppDelegate& delegate);
};
