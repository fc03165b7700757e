#pragma once
// The scenes the render tool knows, one function per layer that adds its
// own. A new sheet or screen adds an entry in its layer's function (or a
// new function called from addAllScenes).

#include "platform/desktop/SceneCatalog.hpp"

namespace render_scenes {

/// Text and images of the platform's view layer: line breaking, emoji,
/// missing images and glyphs.
void addPlatformScenes(platform::desktop::SceneCatalog& catalog);
/// Scenes for the benchmarks: a chat screen's worth of views, animating.
void addLoadScenes(platform::desktop::SceneCatalog& catalog);
/// The controls of the interface layer: button views, sliders, bubbles, the clock.
void addControlScenes(platform::desktop::SceneCatalog& catalog);
/// Every scene of every layer.
platform::desktop::SceneCatalog allScenes();

}  // namespace render_scenes
