/*
 * Builds render scenes of single controls and of control sheets. controlKinds lists three control
 * kinds, and makeControl builds one of them in a button look, returning it together with its
 * caption label. addControlScenes registers one scene for each kind and each raw value of
 * QLMButtonType. It also adds fixed pages of buttons, sliders, the progress bar and message
 * bubbles. addLoadScenes adds a page of endlessly animating bubbles and buttons for frame timing.
 * Each scene lambda fills the window's root view only when the catalog builds that scene.
 */
#include <array>
#include <string>

#include "Scenes.hpp"
#include "game/QLMButtonType.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/chat/QLMMessageView.hpp"
#include "ui/controls/Look.hpp"
#include "ui/controls/QLMButtonView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"
#include "ui/controls/QLMProgressBar.hpp"
#include "ui/controls/QLMSliderView.hpp"

namespace render_scenes {

using namespace platform;

const std::vector<ControlKind>& controlKinds() {
    // Built once on first call. The names appear both in scene paths and in makeControl's string
    // comparisons, so renaming one must change both.
    static const std::vector<ControlKind> kinds{
        {"answer-button", "The answer button"},
        {"interface-button", "The interface button"},
        {"slider", "The settings slider"},
    };
    return kinds;
}

namespace {

// The three controls share the look and caption setters.
template <class Control>
std::shared_ptr<Control> styled(std::shared_ptr<Control> control, QLMButtonType type, const std::string& caption) {
    // Every styled control gets the same 335×60 frame at 20,20, so the scenes of one kind differ
    // only in look and caption.
    control->setFrame({20, 20, 335, 60});
    control->setType(type);
    control->setText(caption);
    return control;
}

}  // namespace

// A kind that is neither button name falls through to the slider, unknown names included.
ControlWithCaption makeControl(const std::string& kind, QLMButtonType type, const std::string& caption) {
    if (kind == "answer-button") {
        auto control = styled(QLMButtonView::fromLayout(), type, caption);
        return {control, control->label};
    }
    if (kind == "interface-button") {
        auto control = styled(QLMInterfaceButtonView::fromLayout(), type, caption);
        return {control, control->label};
    }
    auto control = styled(QLMSliderView::fromLayout(), type, caption);
    // The slider is given a value only when the view has one, at 0.6 of its range.
    if (control->slider) control->slider->setValue(0.6f);
    return {control, control->label};
}

namespace {

void darkBackground(View& root) { root.setBackgroundColor(look::background); }

}  // namespace

void addControlScenes(desktop::SceneCatalog& catalog) {
    for (const auto& kind : controlKinds()) {
        // Each pair is a button type and its raw text. With three kinds this yields 3 scenes per
        // type, named like controls/slider/<raw>, each 100 points tall at phone width.
        for (const auto& [type, raw] : BKFRawValues<QLMButtonType>::table) {
            const std::string name = "controls/" + kind.name + "/" + std::string(raw);
            catalog.add({name, kind.summary + " in the look " + std::string(raw), {look::phoneSize.width, 100},
                         [kindName = kind.name, type = type](Window& window) {
                             window.rootView()->addSubview(makeControl(kindName, type, "Weiter geht's").control);
                         }});
        }
    }
    catalog.add({"controls/progress-bar", "The status bar of the end screen; its fill grows over 20 s",
                 {look::phoneSize.width, 100},
                 [](Window& window) {
                     auto bar = QLMProgressBar::fromLayout();
                     bar->setImageNamed("endscreenStatusBar");
                     bar->setFrame({20, 45, 335, 10});
                     window.rootView()->addSubview(bar);
                 }});
    catalog.add({"controls/buttons", "The answer button view in each of its thirteen looks", look::phoneSize,
                 [](Window& window) {
                     View& root = *window.rootView();
                     darkBackground(root);
                     int i = 0;
                     // Buttons are stacked 60 points apart, 52 tall, and captioned with their raw
                     // string: the third case (i = 2) sits at y = 140.
                     for (const auto type : allCases<QLMButtonType>()) {
                         auto button = QLMButtonView::fromLayout();
                         button->setFrame({20, 20 + 60.0 * i++, 335, 52});
                         button->setText(rawString(type));
                         button->setType(type);
                         root.addSubview(button);
                     }
                 }});
    catalog.add({"controls/interface", "Interface buttons, a pressed answer button, sliders and the progress bar",
                 look::phoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     darkBackground(root);
                     const char* captions[] = {"Credits", "Neustart", "Report a bug"};
                     const QLMButtonType types[] = {QLMButtonType::RedWithArrow, QLMButtonType::BlackWithoutArrow,
                                                    QLMButtonType::GreenSmall};
                     // Three interface buttons at y = 30, 94 and 158, each paired by index with
                     // its caption and type.
                     for (int i = 0; i < 3; ++i) {
                         auto button = QLMInterfaceButtonView::fromLayout();
                         button->setFrame({20, 30 + 64.0 * i, 335, 52});
                         button->setText(captions[i]);
                         button->setType(types[i]);
                         root.addSubview(button);
                     }
                     auto pressed = QLMButtonView::fromLayout();
                     pressed->setFrame({20, 230, 335, 52});
                     pressed->setText("Ich gehe nicht zum Bahnhof");
                     pressed->setType(QLMButtonType::GreenWithArrow);
                     // Highlighted before it is added, so the page shows the pressed state without
                     // a tap.
                     pressed->highlight();
                     root.addSubview(pressed);
                     const char* sliders[] = {"Musiklautstärke", "Text speed"};
                     // The two sliders at y = 310 and 400 differ by index: the first is red at
                     // 0.7, the second green-small at 0.3.
                     for (int i = 0; i < 2; ++i) {
                         auto slider = QLMSliderView::fromLayout();
                         slider->setFrame({20, 310 + 90.0 * i, 335, 76});
                         slider->setText(sliders[i]);
                         slider->setType(i == 0 ? QLMButtonType::RedWithoutArrow : QLMButtonType::GreenSmall);
                         slider->slider->setValue(i == 0 ? 0.7f : 0.3f);
                         root.addSubview(slider);
                     }
                     // Built with withFrame rather than fromLayout plus setFrame, as on the
                     // progress-bar scene.
                     auto bar = QLMProgressBar::withFrame({20, 520, 335, 12});
                     bar->setImageNamed("endscreenStatusBar");
                     root.addSubview(bar);
                 }});
    catalog.add({"chat/bubbles", "Message bubbles: typing, text, a long text and a picture", look::phoneSize,
                 [](Window& window) {
                     View& root = *window.rootView();
                     darkBackground(root);
                     double y = 30;
                     // Each bubble gets a provisional 40-point frame and is added to the root. It
                     // is then resized to its intrinsic height once its content is set, laid out,
                     // and y moves past it plus a 12-point gap. A 40-point bubble placed at y = 30
                     // leaves the next one at y = 82.
                     auto place = [&](const std::shared_ptr<QLMMessageView>& bubble) {
                         bubble->setFrame({12, y, 351, 40});
                         root.addSubview(bubble);
                         bubble->setFrame({12, y, 351, bubble->intrinsicContentSize().height});
                         root.layoutIfNeeded();
                         y += bubble->frame().height() + 12;
                     };
                     auto typing = QLMMessageView::fromLayout(services().sound);
                     typing->showTyping(false, nullptr);
                     place(typing);
                     auto text = QLMMessageView::fromLayout(services().sound);
                     // The text bubbles are framed and added before their content is set, and
                     // place then re-measures them.
                     text->setFrame({12, y, 351, 40});
                     root.addSubview(text);
                     text->showText(false, std::string("Hallo? Hörst du mich?"), nullptr);
                     place(text);
                     auto long_ = QLMMessageView::fromLayout(services().sound);
                     long_->setFrame({12, y, 351, 40});
                     root.addSubview(long_);
                     long_->showText(false,
                                     std::string("Ich weiß, das klingt verrückt, aber morgen um acht darfst du "
                                                 "nicht in den Zug steigen. Bitte."),
                                     nullptr);
                     place(long_);
                     auto picture = QLMMessageView::fromLayout(services().sound);
                     picture->setFrame({12, y, 351, 40});
                     root.addSubview(picture);
                     picture->showImage(false, "mascot", nullptr);
                     place(picture);
                 }});
}

void addLoadScenes(desktop::SceneCatalog& catalog) {
    catalog.add({"load/chat", "Eight message bubbles and three answer buttons, all animating (for frame timing)",
                 look::phoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     // The eighth caption is empty on purpose: it selects the typing bubble below.
                     const char* lines[] = {"Hallo? Hörst du mich?", "Ich bin es. Du, nur später.",
                                            "Das klingt verrückt, ich weiß \U0001F605", "Hör mir bitte zu.",
                                            "Bist du noch da?", "Ok.", "Sie haben mir dieses Ding gegeben.", ""};
                     double y = 14;
                     for (int i = 0; i < 8; ++i) {
                         auto bubble = QLMMessageView::fromLayout(services().sound);
                         bubble->setFrame({12, y, 351, 40});
                         root.addSubview(bubble);
                         // The last one is typing: its indicator plays.
                         if (*lines[i])
                             bubble->showText(false, std::string(lines[i]), {});
                         else
                             bubble->showTyping(false, {});
                         bubble->setFrame({12, y, 351, bubble->intrinsicContentSize().height});
                         root.layoutIfNeeded();
                         y += bubble->frame().height() + 4;
                         // The animated opacity runs 0.5 → 1.0 → 0.5. Its timing value grows by
                         // 0.1 per bubble, from 1.5 for the first to 2.2 for the eighth, so no two
                         // bubbles share it.
                         KeyframeAnimation fade{"opacity", {0.5, 1.0, 0.5}, {}, 1.5 + 0.1 * i, false, -1};
                         bubble->addKeyframeAnimation(fade, "fade");
                     }
                     const char* answers[] = {"Ja", "Nein", "Wer bist du?"};
                     for (int i = 0; i < 3; ++i) {
                         auto button = QLMButtonView::fromLayout();
                         // Answer buttons sit at y = 614, 678 and 742, 56 tall, so the last ends
                         // at 798.
                         button->setFrame({20, 614 + 64.0 * i, 335, 56});
                         button->setType(QLMButtonType::GreenWithArrow);
                         button->setText(answers[i]);
                         // Scale runs 1.0 → 0.96 → 1.0, with timings 0.8, 1.0 and 1.2 for the
                         // three buttons.
                         KeyframeAnimation pulse{"transform.scale", {1.0, 0.96, 1.0}, {}, 0.8 + 0.2 * i, false, -1};
                         button->addKeyframeAnimation(pulse, "pulse");
                         root.addSubview(button);
                     }
                 }});
}

}  // namespace render_scenes
