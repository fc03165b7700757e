#pragma once
// The desktop's real parts behind the desktop program's seams
// (QLMDesktopProgram): the SDL window, the notification service over
// D-Bus, the hand-over socket of the single instance, the screen reader's
// status on the accessibility bus; and the window's scene, which draws the
// program's view tree and hands the window's events to the program.

#include <memory>
#include <optional>

#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/ScreenReaderStatus.hpp"
#include "platform/desktop/SingleInstance.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "ui/app/QLMDesktopProgram.hpp"

namespace desktop_parts {

/// The window's title and bringing it forward.
std::shared_ptr<QLMDesktopProgram::Window> window(platform::desktop::DesktopWindow& window);
/// The desktop's notification service, in process, answering on the main loop.
std::shared_ptr<QLMDesktopProgram::Notifier> notifier();
/// What later starts hand over to `instance`, on the main loop; nothing
/// without an instance.
std::shared_ptr<QLMDesktopProgram::HandOver> handOver(platform::desktop::SingleInstance* instance);
/// The program's switch (QLM_SCREEN_READER) or the desktop's screen reader.
std::shared_ptr<QLMDesktopProgram::ScreenReader> screenReader();

/// The window's scene: the program's view tree, with a layout pass before
/// every frame, and the window's life events going to the program.
class ProgramScene final : public platform::desktop::Scene {
public:
    ProgramScene(platform::desktop::ViewTreeScene& tree, QLMDesktopProgram& program)
        : tree_(tree), program_(program) {}
    void collect(std::vector<platform::desktop::DrawItem>& items, platform::Nanoseconds now) override {
        program_.layout();
        tree_.collect(items, now);
    }
    platform::Color background() const override { return tree_.background(); }
    bool isAnimating(platform::Nanoseconds now) const override { return tree_.isAnimating(now); }
    bool needsRedraw() const override { return tree_.needsRedraw(); }
    void pointer(const platform::desktop::PointerEvent& event) override { tree_.pointer(event); }
    void key(const platform::desktop::KeyEvent& event) override { tree_.key(event); }
    void wheel(const platform::desktop::WheelEvent& event) override { tree_.wheel(event); }
    void scrollKey(platform::desktop::ScrollKey key, bool inside, double x, double y) override {
        tree_.scrollKey(key, inside, x, y);
    }
    void windowEvent(platform::WindowEvent event) override {
        tree_.windowEvent(event);
        program_.windowEvent(event);
    }

private:
    platform::desktop::ViewTreeScene& tree_;
    QLMDesktopProgram& program_;
};

}  // namespace desktop_parts
