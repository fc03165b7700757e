#pragma once
// View controllers: a controller owns a view that it creates on first use
// (loadView, then viewDidLoad), hears when it appears and disappears,
// embeds child controllers in views of its own and presents controllers
// modally over the whole window.
//
// Appearance flows down: a controller that appears (as the window's root,
// embedded in one that is visible, or presented) passes will/did appear to
// its children, and the same for disappearing.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/KeyboardFocus.hpp"
#include "platform/ui/View.hpp"

namespace platform {

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController() = default;
    virtual ~ViewController() = default;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    /// The view, loaded on first use.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    /// True between did appear and will disappear.
    bool isVisible() const { return visible_; }

    // Children.
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    /// Adds the child and puts its view into `container` (one of this
    /// controller's views), pinned to the container's edges. A child
    /// embedded in a visible controller appears at once.
    void embed(const std::shared_ptr<ViewController>& child, const std::shared_ptr<View>& container);

    // Modal presentation over the whole window.
    /// Shows `controller`'s view over the window's content (faded in over
    /// 0.3 s when animated); `completion` runs on the run loop once it is
    /// shown. A controller that already presents one presents nothing.
    void present(const std::shared_ptr<ViewController>& controller, bool animated,
                 std::function<void()> completion = {});
    /// Takes away the controller this one presents (or, when it presents
    /// none, this controller itself if it was presented).
    void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

    /// A key the focus model left alone (see Window::keyDown); true when the
    /// controller acted on it.
    virtual bool keyCommand(const KeyPress&) { return false; }

    /// Runs the appearance callbacks here and in the children (the window
    /// and containers call them; subclasses override the callbacks below).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition(bool appearing, bool animated);

protected:
    /// Creates the view; the default makes an empty 375 × 812 view.
    virtual void loadView();
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

private:
    std::shared_ptr<View> view_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<ViewController> parent_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    bool visible_ = false;
};

}  // namespace platform
