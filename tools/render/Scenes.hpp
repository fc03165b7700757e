#pragma once
// The scenes the render tool knows, one function per layer that adds its
// own. A new sheet or screen adds an entry in its layer's function (or a
// new function called from addAllScenes).

#include <memory>
#include <string>
#include <vector>

#include "game/QLMButtonType.hpp"
#include "platform/desktop/SceneCatalog.hpp"
#include "platform/ui/Label.hpp"

class QLMServices;

namespace render_scenes {

/// Text and images of the platform's view layer: line breaking, emoji,
/// missing images and glyphs.
void addPlatformScenes(platform::desktop::SceneCatalog& catalog);
/// Scenes for the benchmarks: a chat screen's worth of views, animating.
void addLoadScenes(platform::desktop::SceneCatalog& catalog);
/// The controls in each of their looks, the message bubble's states and the
/// progress bar (the clock is a chat scene).
void addControlScenes(platform::desktop::SceneCatalog& catalog);
/// The start, popup, swipe, end and credits sheets and the archive rows.
void addSecondarySheetScenes(platform::desktop::SceneCatalog& catalog);
/// The menu, the archive and the code wheels.
void addMenuArchiveCodeScenes(platform::desktop::SceneCatalog& catalog);

/// The controls that show a caption in one of the button looks.
struct ControlKind {
    std::string name;
    std::string summary;
};
const std::vector<ControlKind>& controlKinds();
struct ControlWithCaption {
    std::shared_ptr<platform::View> control;
    std::shared_ptr<platform::Label> caption;
};
/// A control of that kind in the look, with the caption, placed at
/// (20, 20) with a size of 335 × 60 points.
ControlWithCaption makeControl(const std::string& kind, QLMButtonType type, const std::string& caption);

/// The chat sheet on built-in story passages.
void addChatScenes(platform::desktop::SceneCatalog& catalog);
/// The main screen with all its sheets, in its interface states.
void addAppScenes(platform::desktop::SceneCatalog& catalog);
/// What the scenes keep alive while they are drawn (controllers behind
/// their views).
std::vector<std::shared_ptr<void>>& kept();
/// Points the settings and files of the scenes at a temporary folder of
/// this run, removed at exit; never the player's.
void useSceneSettings();

/// The program's services the scenes draw on, made once for the process
/// as the program's root makes them (notifications kept in the program, no
/// watch link) and kept to its end; allScenes makes them.
const QLMServices& services();
/// Every scene of every layer.
platform::desktop::SceneCatalog allScenes();
/// The program's drawing services (DrawingServices::install) with the
/// colours the program's scenes paint of their own.
platform::desktop::DrawingServices installDrawing();

}  // namespace render_scenes
