#pragma once
// The button rows of the popup, end, credits and code-entry sheets: each
// button view's inner button carries its index as its tag and reports
// pressing, holding and letting go to the sheet, which finds the view again
// by that tag.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/Control.hpp"

class SoundManager;

namespace sheetbuttons {

/// Tags each inner button with its index and connects "buttonPressed:"
/// (touch up inside), "buttonDown:" (touch down) and "buttonUp:" (touch up
/// outside, cancel) to the sheet's handlers, as actions of the sheet.
template <class Sheet, class ButtonView>
void wire(Sheet& sheet, const std::vector<std::shared_ptr<ButtonView>>& buttons,
          void (Sheet::*pressed)(platform::Control&), void (Sheet::*down)(platform::Control&),
          void (Sheet::*up)(platform::Control&), platform::Origin origin = {}) {
    const auto self = std::static_pointer_cast<Sheet>(sheet.shared_from_this());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto& inner = buttons[i]->button;
        inner->setTag(static_cast<int>(i));
        inner->addTarget(self, "buttonPressed:", platform::ControlEvent::TouchUpInside, pressed, origin);
        inner->addTarget(self, "buttonDown:", platform::ControlEvent::TouchDown, down, origin);
        inner->addTarget(self, "buttonUp:", platform::ControlEvent::TouchUpOutside | platform::ControlEvent::TouchCancel,
                         up, origin);
    }
}

/// The button view the sender's tag names, or null for a tag out of range.
template <class ButtonView>
std::shared_ptr<ButtonView> at(const std::vector<std::shared_ptr<ButtonView>>& buttons,
                               const platform::Control& sender) {
    const int tag = sender.tag();
    if (tag < 0 || static_cast<std::size_t>(tag) >= buttons.size()) return nullptr;
    return buttons[static_cast<std::size_t>(tag)];
}

/// Finger down (half opacity) or up on the button the sender's tag names.
template <class ButtonView>
void setHighlighted(const std::vector<std::shared_ptr<ButtonView>>& buttons, const platform::Control& sender,
                    bool highlighted) {
    auto view = at(buttons, sender);
    if (!view) return;
    if (highlighted) {
        view->highlight();
    } else {
        view->unhighlight();
    }
}

/// Plays the tap feedback of the button view the sender's tag names, its
/// sound on the sheet's `sound`; once it has run its course, `then` gets the
/// sheet (if it is still there) and the button's index. Nothing happens for
/// a tag out of range.
template <class Sheet, class ButtonView, class Then>
void afterTapFeedback(Sheet& sheet, SoundManager& sound, const std::vector<std::shared_ptr<ButtonView>>& buttons,
                      const platform::Control& sender, Then then) {
    auto view = at(buttons, sender);
    if (!view) return;
    const auto index = static_cast<std::size_t>(sender.tag());
    const std::weak_ptr<Sheet> weak = std::static_pointer_cast<Sheet>(sheet.shared_from_this());
    view->playTapFeedback(sound, [weak, index, then] {
        if (auto strong = weak.lock()) then(*strong, index);
    });
}

}  // namespace sheetbuttons
