#pragma once
// Draws the view layer's tree: every visible view becomes a draw item whose
// content (background colour with its corner radius, a label's text, an
// image view's image or current sequence frame, a button's background
// image) is painted once per change of the view, and whose place, alpha
// and transform come from the view's presentation at the frame's instant,
// so running animations are interpolated at every frame. The pointer goes
// to the view layer's window as touches; swipes come from its recognisers.
// The window's life events become the application's notifications.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/desktop/ImageStore.hpp"
#include "platform/desktop/Scene.hpp"
#include "platform/desktop/TextLayout.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Window.hpp"

namespace platform::desktop {

class ViewTreeScene final : public Scene {
public:
    ViewTreeScene(std::shared_ptr<Window> window, std::shared_ptr<const ImageStore> images,
                  std::shared_ptr<const TextLayout> text);

    void collect(std::vector<DrawItem>& items, Nanoseconds now) override;
    bool isAnimating(Nanoseconds now) const override;
    bool needsRedraw() const override;
    void pointer(const PointerEvent& event) override;
    void key(const KeyEvent& event) override;
    /// Scrolls the scroll view under the pointer.
    void wheel(const WheelEvent& event) override;
    /// Page Up/Down, Home and End scroll the scroll view under the pointer,
    /// else the one in front.
    void scrollKey(ScrollKey key, bool pointerInside, double x, double y) override;
    /// Lets go of a key press when the keyboard goes elsewhere.
    void windowEvent(WindowEvent event) override;

    const std::shared_ptr<Window>& window() const { return window_; }
    const SceneColors& colors() const { return colors_; }
    void setColors(const SceneColors& colors);
    Color background() const override { return colors_.background; }

private:
    struct Content {
        std::uint64_t version = 0;
        std::function<void(cairo_t*)> paint;  // empty: nothing to draw
    };
    /// What the view itself draws (not its subviews) at `now`.
    Content contentOf(const std::shared_ptr<View>& view, const View::Presentation& shown, Nanoseconds now);
    /// A view whose subviews hold still and stay inside its bounds is drawn
    /// as one texture with them: fewer, larger items to compose, and a
    /// fading view fades as a whole. Nothing when it does not qualify.
    std::optional<Content> flattenedSubtree(const std::shared_ptr<View>& view, const View::Presentation& shown,
                                            Nanoseconds now);
    /// The keyboard's focus ring over everything, when it shows.
    void collectFocusRing(std::vector<DrawItem>& items, Nanoseconds now);
    void collectView(const std::shared_ptr<View>& view, const Transform& parentToRoot, double parentAlpha,
                     const std::optional<Rect>& clip, Nanoseconds now, std::vector<DrawItem>& items);

    std::shared_ptr<Window> window_;
    std::shared_ptr<const ImageStore> images_;
    std::shared_ptr<const TextLayout> text_;
    SceneColors colors_;
    std::uint64_t drawnChangeCount_ = 0;
    bool drawnOnce_ = false;
    bool sequenceShown_ = false;  // an image sequence plays in the last frame
};

/// Paints an image into `rect` as an image view with that content mode
/// would (in the current cairo user space).
void paintImage(cairo_t* cr, const Bitmap& image, Rect rect, ContentMode mode);

}  // namespace platform::desktop
