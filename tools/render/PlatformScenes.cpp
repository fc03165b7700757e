#include <memory>
#include <string>

#include "Scenes.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"

namespace render_scenes {

using namespace platform;

namespace {

std::shared_ptr<Label> addLabel(View& parent, Rect frame, std::string text, double fontSize = 17, int lines = 0) {
    auto label = View::make<Label>(frame);
    label->setText(std::move(text));
    label->setFontSize(fontSize);
    label->setNumberOfLines(lines);
    label->setTextColor(Color::rgb(0x111111));
    label->setBackgroundColor(Color::rgb(0xF4F1EA));
    label->setCornerRadius(8);
    parent.addSubview(label);
    return label;
}

}  // namespace

void addPlatformScenes(desktop::SceneCatalog& catalog) {
    catalog.add({"platform/text", "Line breaking with soft hyphens, emoji, umlauts, alignment and a line limit",
                 Window::kPhoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     addLabel(root, {20, 40, 120, 110},
                              "Donau\u00ADdampf\u00ADschiff\u00ADfahrts\u00ADgesell\u00ADschaft und Kaffee\u00ADtasse");
                     addLabel(root, {160, 40, 195, 110}, "Kaffee\u00ADtasse, ganz ohne Bruch");
                     addLabel(root, {20, 170, 335, 60}, "Emoji: \U0001F600 \U0001F984 \u2764\uFE0F \U0001F44D\U0001F3FD");
                     addLabel(root, {20, 250, 335, 60}, "Äpfel, Öl, Übermut, Straße — «quotes» … ok?", 15);
                     auto centred = addLabel(root, {20, 330, 335, 40}, "CENTRED CAPTION", 15, 1);
                     centred->setTextAlignment(TextAlignment::Center);
                     auto right = addLabel(root, {20, 390, 335, 40}, "right-aligned small print", 13, 1);
                     right->setTextAlignment(TextAlignment::Right);
                     addLabel(root, {20, 450, 335, 60},
                              "Two lines at most: this sentence goes on and on and on so that it cannot possibly fit "
                              "into the space it was given.",
                              17, 2);
                     std::string huge;
                     for (int i = 0; i < 100'000; ++i) huge += (i % 9 == 8) ? ' ' : static_cast<char>('a' + i % 26);
                     addLabel(root, {20, 530, 335, 250}, huge, 13);
                 }});
    catalog.add({"platform/missing", "A missing image, a missing glyph and an empty label draw nothing or a fallback",
                 Window::kPhoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     auto missing = View::make<ImageView>(Rect{20, 40, 100, 100});
                     missing->setImageNamed("noSuchImageAnywhere");
                     root.addSubview(missing);
                     addLabel(root, {20, 160, 335, 50}, "Missing glyph: [\U0010FFFD] and [\U000E0100]");
                     addLabel(root, {20, 230, 335, 50}, "");
                 }});
}

void addLoadScenes(desktop::SceneCatalog& catalog) {
    catalog.add({"load/chat", "Eight message bubbles and three answer buttons, all animating (for frame timing)",
                 Window::kPhoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     const char* lines[] = {"Hallo? Hörst du mich?", "Ich bin es. Du, nur später.",
                                            "Das klingt verrückt, ich weiß \U0001F605",
                                            "Aber hör mir bitte zu: morgen um acht darfst du nicht in den Zug steigen.",
                                            "Bist du noch da?", "Ok.", "Sie haben mir dieses Ding gegeben, Quillmere.",
                                            "Schreib mir, wenn du das liest."};
                     double y = 50;
                     for (int i = 0; i < 8; ++i) {
                         auto bubble = View::make<View>(Rect{16, y, 280, 58});
                         bubble->setBackgroundColor(Color::rgb(0xF4F1EA));
                         bubble->setCornerRadius(18);
                         auto label = View::make<Label>(Rect{14, 4, 252, 50});
                         label->setText(lines[i]);
                         label->setNumberOfLines(2);
                         label->setFontSize(i == 3 ? 13 : 17);
                         bubble->addSubview(label);
                         KeyframeAnimation fade{"opacity", {0.4, 1.0, 0.4}, {}, 1.5 + 0.1 * i, false, -1};
                         bubble->addKeyframeAnimation(fade, "fade");
                         root.addSubview(bubble);
                         y += 64;
                     }
                     const char* answers[] = {"JA", "NEIN", "WER BIST DU?"};
                     for (int i = 0; i < 3; ++i) {
                         auto button = View::make<Button>(Rect{40, 560 + 64.0 * i, 295, 52});
                         button->setBackgroundImage(Image::named("answerButton"));
                         button->setTitle(answers[i]);
                         button->setTitleColor(Color::whiteColor());
                         button->titleLabel()->setFontSize(15);
                         KeyframeAnimation pulse{"transform.scale", {1.0, 0.96, 1.0}, {}, 0.8 + 0.2 * i, false, -1};
                         button->addKeyframeAnimation(pulse, "pulse");
                         root.addSubview(button);
                     }
                 }});
}

desktop::SceneCatalog allScenes() {
    desktop::SceneCatalog catalog;
    addPlatformScenes(catalog);
    addLoadScenes(catalog);
    addControlScenes(catalog);
    return catalog;
}

}  // namespace render_scenes
