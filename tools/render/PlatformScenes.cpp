/*
 * Registers the platform-layer scenes (text layout and missing resources) in a scene catalog, and
 * provides the render tool's shared entry points: the full catalog, the drawing services with the
 * program's colours, and one process-wide QLMServices. allScenes makes the services first, then
 * calls each layer's add function in a fixed order, so platform scenes come first in the catalog
 * and app scenes last. Each scene is a name, a summary, a window size and a builder that fills the
 * window's root view.
 */
#include <memory>
#include <string>

#include "Scenes.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/controls/Look.hpp"

namespace render_scenes {

using namespace platform;

namespace {

// Adds a label in the message look (text colour, background, corner radius 8) to parent and
// returns it, so a scene can change it further, for example its alignment; lines goes straight to
// setNumberOfLines, and the scenes pass 1 or 2 to limit the line count.
std::shared_ptr<Label> addLabel(View& parent, Rect frame, std::string text, double fontSize = look::messageSize,
                                int lines = 0) {
    auto label = View::make<Label>(frame);
    label->setText(std::move(text));
    label->setFontSize(fontSize);
    label->setNumberOfLines(lines);
    label->setTextColor(look::messageText);
    label->setBackgroundColor(look::messageBackground);
    label->setCornerRadius(8);
    parent.addSubview(label);
    return label;
}

}  // namespace

void addPlatformScenes(desktop::SceneCatalog& catalog) {
    catalog.add({"platform/text", "Line breaking with soft hyphens, emoji, umlauts, alignment and a line limit",
                 look::phoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     addLabel(root, {20, 40, 120, 110},
                              "Donau\u00ADdampf\u00ADschiff\u00ADfahrts\u00ADgesell\u00ADschaft und Kaffee\u00ADtasse");
                     addLabel(root, {160, 40, 195, 110}, "Kaffee\u00ADtasse, ganz ohne Bruch");
                     addLabel(root, {20, 170, 335, 60}, "Emoji: \U0001F600 \U0001F984 \u2764\uFE0F \U0001F44D\U0001F3FD");
                     addLabel(root, {20, 250, 335, 60}, "Äpfel, Öl, Übermut, Straße — «quotes» … ok?",
                              look::captionSize);
                     auto centred = addLabel(root, {20, 330, 335, 40}, "CENTRED CAPTION", look::captionSize, 1);
                     centred->setTextAlignment(TextAlignment::Center);
                     auto right =
                         addLabel(root, {20, 390, 335, 40}, "right-aligned small print", look::smallPrintSize, 1);
                     right->setTextAlignment(TextAlignment::Right);
                     addLabel(root, {20, 450, 335, 60},
                              "Two lines at most: this sentence goes on and on and on so that it cannot possibly fit "
                              "into the space it was given.",
                              look::messageSize, 2);
                     // Builds a 100,000-character text of eight-letter runs split by spaces: i =
                     // 0..7 gives "abcdefgh", i = 8 a space, i = 9..16 "jklmnopq", and so on, so
                     // the label has very many breakable words to lay out.
                     std::string huge;
                     for (int i = 0; i < 100'000; ++i) huge += (i % 9 == 8) ? ' ' : static_cast<char>('a' + i % 26);
                     addLabel(root, {20, 530, 335, 250}, huge, look::smallPrintSize);
                 }});
    catalog.add({"platform/missing", "A missing image, a missing glyph and an empty label draw nothing or a fallback",
                 look::phoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     auto missing = View::make<ImageView>(Rect{20, 40, 100, 100});
                     missing->setImageNamed("noSuchImageAnywhere");
                     root.addSubview(missing);
                     addLabel(root, {20, 160, 335, 50}, "Missing glyph: [\U0010FFFD] and [\U000E0100]");
                     // The empty text is deliberate: this scene checks that an empty label draws
                     // nothing or a fallback.
                     addLabel(root, {20, 230, 335, 50}, "");
                 }});
}

desktop::DrawingServices installDrawing() {
    auto services = desktop::DrawingServices::install();
    services.colors = {look::background, look::brandRed, look::onColour};
    return services;
}

const QLMServices& services() {
    // Created on the first call and never deleted, so the returned reference stays valid for the
    // rest of the process, including during exit handlers.
    static const QLMServices* const made = new QLMServices();
    return *made;
}

desktop::SceneCatalog allScenes() {
    // Creates the shared services before any layer adds its scenes; the returned reference is not
    // needed here.
    static_cast<void>(services());
    desktop::SceneCatalog catalog;
    addPlatformScenes(catalog);
    addLoadScenes(catalog);
    addControlScenes(catalog);
    addChatScenes(catalog);
    addSecondarySheetScenes(catalog);
    addMenuArchiveCodeScenes(catalog);
    addAppScenes(catalog);
    return catalog;
}

}  // namespace render_scenes
