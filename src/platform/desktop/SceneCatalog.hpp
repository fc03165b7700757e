#pragma once
// Named scenes for pictures: each entry builds views into a window's root
// (and may start their animations). The render tool, the rendering tests
// and the benchmarks draw them by name; each layer adds its own entries
// with one function (see tools/render).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/ImageStore.hpp"
#include "platform/desktop/Offscreen.hpp"
#include "platform/desktop/Scene.hpp"
#include "platform/desktop/TextLayout.hpp"
#include "platform/ui/Window.hpp"

namespace platform::desktop {

struct SceneEntry {
    /// Slash-separated, for example "controls/button/RedSmall".
    std::string name;
    std::string summary;
    Size size = Window::kPhoneSize;
    std::function<void(Window&)> build;
};

class SceneCatalog {
public:
    /// A later entry of the same name replaces the earlier one.
    void add(SceneEntry entry);
    const SceneEntry* find(std::string_view name) const;
    const std::vector<SceneEntry>& entries() const { return entries_; }

private:
    std::vector<SceneEntry> entries_;
};

/// The text layout and image store the program draws with, installed as the
/// view layer's text measurer and image lookup, and the colours its scenes
/// paint of their own (the caller sets them).
struct DrawingServices {
    std::shared_ptr<TextLayout> text;
    std::shared_ptr<ImageStore> images;
    SceneColors colors;
    static DrawingServices install();
};

/// Builds the scene in a fresh window on the main run loop, lets `seconds`
/// of the loop's virtual time pass (the loop must run on a VirtualClock)
/// and draws it offscreen at that instant.
std::unique_ptr<OffscreenCanvas> renderScene(const SceneEntry& entry, const DrawingServices& services,
                                             double seconds, double pixelScale);

}  // namespace platform::desktop
