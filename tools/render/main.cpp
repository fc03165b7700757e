// qlm_render: draws a named scene of the program to a PNG through the
// offscreen renderer (no display needed), or shows it in a real window.
//
//   qlm_render --list
//   qlm_render NAME [--out FILE] [--scale S] [--at SECONDS]
//   qlm_render --all FOLDER [--scale S] [--at SECONDS]
//   qlm_render --window NAME [--first-frame]
//
// With --first-frame the window closes as soon as its first frame is shown
// (the start-up benchmark times that).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Scenes.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/ViewTreeScene.hpp"

namespace {

using namespace platform::desktop;

// Prints the four invocation forms to stderr and returns 2, the exit code for a bad command line.
int usage() {
    std::fputs("usage: qlm_render --list\n"
               "       qlm_render NAME [--out FILE] [--scale S] [--at SECONDS]\n"
               "       qlm_render --all FOLDER [--scale S] [--at SECONDS]\n"
               "       qlm_render --window NAME [--first-frame]\n",
               stderr);
    return 2;
}

// Accepts text only when strtod consumes all of it and the value lies in [low, high]: "1.5x" fails
// at the x, "" fails because nothing is read, and NaN fails because every comparison with it is
// false; out is left unchanged on failure.
bool readNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= low && value <= high)) return false;
    out = value;
    return true;
}

// Turns slashes into dashes so a scene name becomes one flat file name: "sheets/start/button"
// gives "sheets-start-button.png".
std::string fileNameFor(const std::string& sceneName) {
    std::string name = sceneName;
    for (char& c : name)
        if (c == '/') c = '-';
    return name + ".png";
}

int renderToFile(const SceneEntry& entry, const DrawingServices& services, double seconds, double scale,
                 const std::filesystem::path& out) {
    // Pictures are reproducible: the scene runs on virtual time.
    platform::RunLoop::main().setClock(std::make_shared<platform::VirtualClock>());
    // The scene is built and advanced to the given number of seconds at the given scale; the run
    // loop is cleared afterwards so work a scene left pending cannot carry into the next scene
    // during --all.
    auto canvas = renderScene(entry, services, seconds, scale);
    platform::RunLoop::main().clear();
    if (!canvas->writePng(out)) {
        std::fprintf(stderr, "qlm_render: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}

int showInWindow(const SceneEntry& entry, const DrawingServices& services, bool firstFrameOnly) {
    std::string error;
    auto desktopWindow = DesktopWindow::open("Quillmere — " + entry.name, error);
    if (!desktopWindow) {
        std::fprintf(stderr, "qlm_render: %s\n", error.c_str());
        return 1;
    }
    auto window = std::make_shared<platform::Window>(entry.size);
    entry.build(*window);
    window->layoutIfNeeded();
    ViewTreeScene scene(window, services.images, services.text);
    scene.setColors(services.colors);
    // With --first-frame, only one frame is drawn at the run loop's current time and the tool
    // returns without entering the window's event loop.
    if (firstFrameOnly) {
        desktopWindow->drawFrame(scene, platform::RunLoop::mainNow());
        return 0;
    }
    desktopWindow->run(platform::RunLoop::main(), scene);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    // The catalog is built before the arguments are read, so --list works with no other setup and
    // ignores any further arguments.
    const SceneCatalog catalog = render_scenes::allScenes();
    if (args[0] == "--list") {
        for (const auto& entry : catalog.entries()) std::printf("%-40s %s\n", entry.name.c_str(), entry.summary.c_str());
        return 0;
    }

    std::string name, out, folder;
    bool all = false, window = false, firstFrame = false;
    double scale = 2, seconds = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that takes a value matches only when a value follows; otherwise it falls
        // through to the last branch and usage is returned, as for a second scene name or an
        // unknown option.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--out" && hasValue) {
            out = args[++i];
        } else if (arg == "--scale" && hasValue) {
            if (!readNumber(args[++i].c_str(), 0.5, 4, scale)) return usage();
        } else if (arg == "--at" && hasValue) {
            if (!readNumber(args[++i].c_str(), 0, 3600, seconds)) return usage();
        } else if (arg == "--all" && hasValue) {
            all = true;
            folder = args[++i];
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--first-frame") {
            firstFrame = true;
        } else if (!arg.starts_with("--") && name.empty()) {
            name = arg;
        } else {
            return usage();
        }
    }

    // Scenes never read or write the player's saved state.
    std::error_code ignored;
    // A folder per process id; the scene builders that call useSceneSettings later move the data
    // folder again to their own temporary folder.
    const auto scratch = std::filesystem::temp_directory_path(ignored) / ("qlm_render." + std::to_string(getpid()));
    platform::Files::setDataDirectoryOverride(scratch);
    const DrawingServices services = render_scenes::installDrawing();
    // --all takes precedence over a scene name and --window; any failed file sets the result to 1,
    // and the remaining scenes are still rendered.
    if (all) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        int result = 0;
        for (const auto& entry : catalog.entries())
            result |= renderToFile(entry, services, seconds, scale, std::filesystem::path(folder) / fileNameFor(entry.name));
        return result;
    }
    const SceneEntry* entry = catalog.find(name);
    if (!entry) {
        std::fprintf(stderr, "qlm_render: no scene named \"%s\" (see --list)\n", name.c_str());
        return 2;
    }
    // Without --out, the picture goes to the scene's flat file name in the current directory.
    if (window) return showInWindow(*entry, services, firstFrame);
    return renderToFile(*entry, services, seconds, scale, out.empty() ? fileNameFor(name) : out);
}
