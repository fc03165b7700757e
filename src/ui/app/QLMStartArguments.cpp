/*
 * Turns the program's start arguments into a QLMStartRequest and hands it to the app delegate.
 * parse reads a notification start when the first argument is the notification marker. Otherwise
 * it checks every argument with linkProblem, keeping good links in order and one reason line per
 * refused argument. deliver then prints the refused lines, sends each link to openURL and then the
 * notification to didReceiveLocalNotification. It reports whether any of them reached the
 * delegate.
 */
#include "ui/app/QLMStartArguments.hpp"

#include <cctype>

#include "platform/Console.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMDesktopNotifications.hpp"

namespace {

// Checks only the byte shape of UTF-8. The lead byte gives the length (0xxxxxxx 1, 110xxxxx 2,
// 1110xxxx 3, 11110xxx 4) and every following byte must be 10xxxxxx. A stray continuation byte or
// a sequence cut off by the end fails; an empty text passes.
bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (int k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

// Keeps the first 80 bytes and turns each control byte and DEL into '?', so a refusal stays one
// printable line. The ellipsis is added only when bytes were cut.
std::string shortened(const std::string& text) {
    std::string shown;
    for (const unsigned char c : text.substr(0, 80)) shown.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    return text.size() > 80 ? shown + "…" : shown;
}

}  // namespace

std::optional<std::string> QLMStartArguments::linkProblem(const std::string& link) {
    constexpr std::string_view scheme = "quillmere:";
    // The lower-case scheme is compared with each link byte lowered, so "QuillMere:x" passes. The
    // checks after this run in order, and the first failure is the reason returned.
    if (link.size() < scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), link.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return "not a quillmere: link";
    if (link.size() > kMaxLinkLength) return "longer than " + std::to_string(kMaxLinkLength) + " bytes";
    if (!isValidUtf8(link)) return "not valid UTF-8";
    for (std::size_t i = 0; i < link.size(); ++i) {
        const auto c = static_cast<unsigned char>(link[i]);
        if (c <= 0x20 || c == 0x7F) return "holds blanks or control characters";
        // A percent sign needs two hex digits after it. In "a%4" the sign is at index 1, and 1 + 2
        // is not below the length 3, so the link is refused.
        if (c == '%' && (i + 2 >= link.size() || !std::isxdigit(static_cast<unsigned char>(link[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(link[i + 2]))))
            return "holds a broken percent escape";
    }
    return std::nullopt;
}

QLMStartRequest QLMStartArguments::parse(const std::vector<std::string>& arguments) {
    QLMStartRequest request;
    std::vector<char*> argv{const_cast<char*>("quillmere")};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // A notification start hands the whole list, with the program name put in front, to the
    // notification parser. None of the arguments is then checked as a link.
    if (!arguments.empty() && arguments[0] == QLMDesktopNotifications::openedFromNotificationArgument()) {
        request.notification = QLMDesktopNotifications::openedFromNotification(static_cast<int>(argv.size()), argv.data());
        if (!request.notification) request.refused.push_back("quillmere: ignored a malformed notification start");
        return request;
    }
    for (const auto& argument : arguments) {
        if (const auto problem = linkProblem(argument))
            request.refused.push_back("quillmere: ignored \"" + shortened(argument) + "\": " + *problem);
        else
            request.links.push_back(argument);
    }
    return request;
}

bool QLMStartArguments::deliver(const QLMStartRequest& request, AppDelegate& delegate) {
    for (const auto& line : request.refused) platform::console(line);
    bool reached = false;
    for (const auto& link : request.links) {
        // A link that openURL declines does not count; only accepted links and a notification make
        // the result true.
        if (delegate.openURL(link))
            reached = true;
        else
            platform::console("quillmere: ignored \"" + shortened(link) + "\": it asks for nothing (no query)");
    }
    if (request.notification) {
        delegate.didReceiveLocalNotification(*request.notification);
        reached = true;
    }
    return reached;
}
