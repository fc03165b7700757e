#include <array>
#include <string>

#include "Scenes.hpp"
#include "ui/chat/QLMClockView.hpp"
#include "ui/chat/QLMMessageView.hpp"
#include "ui/controls/QLMButtonView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"
#include "ui/controls/QLMProgressBar.hpp"
#include "ui/controls/QLMSliderView.hpp"

namespace render_scenes {

using namespace platform;

const std::vector<ControlKind>& controlKinds() {
    static const std::vector<ControlKind> kinds{
        {"answer-button", "The answer button"},
        {"interface-button", "The interface button"},
        {"slider", "The settings slider"},
    };
    return kinds;
}

ControlWithCaption makeControl(const std::string& kind, QLMButtonType type, const std::string& caption) {
    const Rect frame{20, 20, 335, 60};
    if (kind == "answer-button") {
        auto control = QLMButtonView::fromLayout();
        control->setFrame(frame);
        control->setType(type);
        control->setText(caption);
        return {control, control->label};
    }
    if (kind == "interface-button") {
        auto control = QLMInterfaceButtonView::fromLayout();
        control->setFrame(frame);
        control->setType(type);
        control->setText(caption);
        return {control, control->label};
    }
    auto control = QLMSliderView::fromLayout();
    control->setFrame(frame);
    control->setType(type);
    control->setText(caption);
    if (control->slider) control->slider->setValue(0.6f);
    return {control, control->label};
}

namespace {

std::shared_ptr<QLMMessageView> addBubble(View& root, double y) {
    auto bubble = QLMMessageView::fromLayout();
    bubble->setFrame({16, y, 300, 80});
    root.addSubview(bubble);
    return bubble;
}

}  // namespace

void addControlScenes(desktop::SceneCatalog& catalog) {
    for (const auto& kind : controlKinds()) {
        for (const auto& [type, raw] : BKFRawValues<QLMButtonType>::table) {
            const std::string name = "controls/" + kind.name + "/" + std::string(raw);
            catalog.add({name, kind.summary + " in the look " + std::string(raw), {375, 100},
                         [kindName = kind.name, type = type](Window& window) {
                             window.rootView()->addSubview(makeControl(kindName, type, "Weiter geht's").control);
                         }});
        }
    }
    catalog.add({"controls/progress-bar", "The status bar of the end screen; its fill grows over 20 s", {375, 100},
                 [](Window& window) {
                     auto bar = QLMProgressBar::fromLayout();
                     bar->setImageNamed("endscreenStatusBar");
                     bar->setFrame({20, 40, 335, 20});
                     window.rootView()->addSubview(bar);
                 }});
    catalog.add({"chat/bubbles", "Message bubbles: typing, text, a long text and an image", Window::kPhoneSize,
                 [](Window& window) {
                     View& root = *window.rootView();
                     addBubble(root, 40)->showTyping(true, {});
                     addBubble(root, 140)->showText(true, "Hallo? Hörst du mich? \U0001F605", {});
                     addBubble(root, 240)->showText(
                         false,
                         "Das ist eine längere Nachricht, die über mehrere Zeilen läuft und Silben\u00ADtrennung "
                         "an der richtigen Stelle zeigt: Donau\u00ADdampf\u00ADschiff\u00ADfahrt.",
                         {});
                     addBubble(root, 420)->showImage(true, "QLM_twitter_DE", {});
                     auto hidden = addBubble(root, 700);
                     hidden->showText(false, "Gleich weg", {});
                     hidden->hide(true, {});
                 }});
    catalog.add({"chat/clock", "The end clock a few seconds after it started: rings appear one by one",
                 Window::kPhoneSize, [](Window& window) {
                     auto clock = QLMClockView::withFrame({0, 0, 375, 812});
                     window.rootView()->addSubview(clock);
                     clock->start(true);
                 }});
}

void addLoadScenes(desktop::SceneCatalog& catalog) {
    catalog.add({"load/chat", "Eight message bubbles and three answer buttons, all animating (for frame timing)",
                 Window::kPhoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     const char* lines[] = {"Hallo? Hörst du mich?", "Ich bin es. Du, nur später.",
                                            "Das klingt verrückt, ich weiß \U0001F605", "Hör mir bitte zu.",
                                            "Bist du noch da?", "Ok.", "Sie haben mir dieses Ding gegeben.", ""};
                     for (int i = 0; i < 8; ++i) {
                         auto bubble = addBubble(root, 40 + 62.0 * i);
                         bubble->setFrame({16, 40 + 62.0 * i, 300, 56});
                         // The last one is typing: its indicator plays.
                         if (*lines[i])
                             bubble->showText(false, std::string(lines[i]), {});
                         else
                             bubble->showTyping(false, {});
                         KeyframeAnimation fade{"opacity", {0.5, 1.0, 0.5}, {}, 1.5 + 0.1 * i, false, -1};
                         bubble->addKeyframeAnimation(fade, "fade");
                     }
                     const char* answers[] = {"Ja", "Nein", "Wer bist du?"};
                     for (int i = 0; i < 3; ++i) {
                         auto button = QLMButtonView::fromLayout();
                         button->setFrame({20, 560 + 70.0 * i, 335, 60});
                         button->setType(QLMButtonType::GreenWithArrow);
                         button->setText(answers[i]);
                         KeyframeAnimation pulse{"transform.scale", {1.0, 0.96, 1.0}, {}, 0.8 + 0.2 * i, false, -1};
                         button->addKeyframeAnimation(pulse, "pulse");
                         root.addSubview(button);
                     }
                 }});
}

}  // namespace render_scenes
