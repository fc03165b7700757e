#include <memory>
#include <string>

#include "Scenes.hpp"
#include "game/QLMButtonType.hpp"
#include "ui/chat/QLMClockView.hpp"
#include "ui/chat/QLMMessageView.hpp"
#include "ui/controls/QLMButtonView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"
#include "ui/controls/QLMProgressBar.hpp"
#include "ui/controls/QLMSliderView.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace render_scenes {

using namespace platform;

namespace {

void darkBackground(View& root) { root.setBackgroundColor(Color::rgb(0x0E1220)); }

}  // namespace

void addControlScenes(desktop::SceneCatalog& catalog) {
    catalog.add({"controls/buttons", "The answer button view in each of its thirteen looks", Window::kPhoneSize,
                 [](Window& window) {
                     View& root = *window.rootView();
                     darkBackground(root);
                     int i = 0;
                     for (const auto type : allCases<QLMButtonType>()) {
                         auto button = QLMButtonView::fromLayout();
                         button->setFrame({20, 20 + 60.0 * i++, 335, 52});
                         button->setText(rawString(type));
                         button->setType(type);
                         root.addSubview(button);
                     }
                 }});
    catalog.add({"controls/interface", "Interface buttons, a pressed answer button, sliders and the progress bar",
                 Window::kPhoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     darkBackground(root);
                     const char* captions[] = {"Credits", "Neustart", "Report a bug"};
                     const QLMButtonType types[] = {QLMButtonType::RedWithArrow, QLMButtonType::BlackWithoutArrow,
                                                    QLMButtonType::GreenSmall};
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
                     pressed->highlight();
                     root.addSubview(pressed);
                     const char* sliders[] = {"Musiklautstärke", "Text speed"};
                     for (int i = 0; i < 2; ++i) {
                         auto slider = QLMSliderView::fromLayout();
                         slider->setFrame({20, 310 + 90.0 * i, 335, 76});
                         slider->setText(sliders[i]);
                         slider->setType(i == 0 ? QLMButtonType::RedWithoutArrow : QLMButtonType::GreenSmall);
                         slider->slider->setValue(i == 0 ? 0.7f : 0.3f);
                         root.addSubview(slider);
                     }
                     auto bar = QLMProgressBar::withFrame({20, 520, 335, 12});
                     bar->setImageNamed("endscreenStatusBar");
                     root.addSubview(bar);
                 }});
    catalog.add({"chat/bubbles", "Message bubbles: typing, text, a long text and a picture", Window::kPhoneSize,
                 [](Window& window) {
                     View& root = *window.rootView();
                     darkBackground(root);
                     double y = 30;
                     auto place = [&](const std::shared_ptr<QLMMessageView>& bubble) {
                         bubble->setFrame({12, y, 351, 40});
                         root.addSubview(bubble);
                         bubble->setFrame({12, y, 351, bubble->intrinsicContentSize().height});
                         root.layoutIfNeeded();
                         y += bubble->frame().height() + 12;
                     };
                     auto typing = QLMMessageView::fromLayout();
                     typing->showTyping(false, nullptr);
                     place(typing);
                     auto text = QLMMessageView::fromLayout();
                     text->setFrame({12, y, 351, 40});
                     root.addSubview(text);
                     text->showText(false, std::string("Hallo? Hörst du mich?"), nullptr);
                     place(text);
                     auto long_ = QLMMessageView::fromLayout();
                     long_->setFrame({12, y, 351, 40});
                     root.addSubview(long_);
                     long_->showText(false,
                                     std::string("Ich weiß, das klingt verrückt, aber morgen um acht darfst du "
                                                 "nicht in den Zug steigen. Bitte."),
                                     nullptr);
                     place(long_);
                     auto picture = QLMMessageView::fromLayout();
                     picture->setFrame({12, y, 351, 40});
                     root.addSubview(picture);
                     picture->showImage(false, "mascot", nullptr);
                     place(picture);
                 }});
    catalog.add({"chat/clock", "The clock five seconds after it started: five rings shown", Window::kPhoneSize,
                 [](Window& window) {
                     View& root = *window.rootView();
                     darkBackground(root);
                     auto clock = QLMClockView::withFrame(root.bounds());
                     root.addSubview(clock);
                     clock->start(true);
                 }});
}

}  // namespace render_scenes
