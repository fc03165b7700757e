#pragma once
// The texts a passage should show in the chat's bubbles, and the texts the
// bubbles do show, in one plain form so that the two can be compared.

#include <string>
#include <variant>
#include <vector>

#include "story/engine/TWNOutputElement.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/chat/QLMMessageView.hpp"

namespace chat_texts {

/// The text without soft hyphens, the closing no-break space and the blank a
/// bubble adds.
inline std::string plain(std::string text) {
    for (auto at = text.find("\u00ad"); at != std::string::npos; at = text.find("\u00ad")) text.erase(at, 2);
    for (const std::string end : {" ", "\u00a0"})
        if (text.ends_with(end)) text.erase(text.size() - end.size());
    return text;
}

/// The passage's text messages as the bubbles show them: texts and pictures
/// take the chat's message slots, so what lies past the last slot is not shown.
inline std::vector<std::string> passageTexts(const std::vector<TWNOutputElement>& messages) {
    std::vector<std::string> texts;
    int slots = 0;
    for (const auto& element : messages) {
        const auto* text = std::get_if<TWNOutputElement::Text>(&element.value());
        const bool picture = std::holds_alternative<TWNOutputElement::Image>(element.value());
        if (!text && !picture) continue;
        if (slots++ == QLMChatSheetController::messageSlotCount) break;
        if (text) texts.push_back(plain(text->text));
    }
    return texts;
}

/// The texts of the chat's shown text bubbles, top to bottom.
inline std::vector<std::string> bubbleTexts(const QLMChatSheetController& chat) {
    std::vector<std::string> texts;
    for (const auto& bubble : chat.controls().messages)
        if (!bubble->isHidden() && bubble->viewState == QLMMessageView::ViewState::text)
            texts.push_back(plain(bubble->label->text()));
    return texts;
}

}  // namespace chat_texts
