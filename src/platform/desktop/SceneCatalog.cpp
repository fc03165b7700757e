/*
 * Keeps named scene entries, installs a text layout and an image store as the view layer's
 * measurer and lookup, and renders one entry offscreen after a given span of run loop time.
 */
#include "platform/desktop/SceneCatalog.hpp"

#include <algorithm>

#include "platform/RunLoop.hpp"
#include "platform/desktop/ViewTreeScene.hpp"

namespace platform::desktop {

void SceneCatalog::add(SceneEntry entry) {
    // A replaced entry keeps its place in the list.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const SceneEntry& e) { return e.name == entry.name; });
    if (it != entries_.end())
        *it = std::move(entry);
    else
        entries_.push_back(std::move(entry));
}

const SceneEntry* SceneCatalog::find(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const SceneEntry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &*it;
}

DrawingServices DrawingServices::install() {
    DrawingServices services{std::make_shared<TextLayout>(), std::make_shared<ImageStore>(ImageStore::defaultFolders()),
                             SceneColors{}};
    setTextMeasurer(services.text);
    setImageLookup(services.images);
    return services;
}

std::unique_ptr<OffscreenCanvas> renderScene(const SceneEntry& entry, const DrawingServices& services,
                                             double seconds, double pixelScale) {
    auto window = std::make_shared<Window>(entry.size);
    entry.build(*window);
    // Layout runs before time passes and again after it, because tasks that run during `advance`
    // may change the views.
    window->layoutIfNeeded();
    RunLoop& loop = RunLoop::main();
    loop.advance(seconds);
    window->layoutIfNeeded();
    ViewTreeScene scene(window, services.images, services.text);
    scene.setColors(services.colors);
    auto canvas = std::make_unique<OffscreenCanvas>(entry.size.width, entry.size.height, pixelScale);
    // The frame is drawn at the loop clock's instant after the advance.
    canvas->draw(scene, loop.clock()->monotonicNow());
    return canvas;
}

}  // namespace platform::desktop
