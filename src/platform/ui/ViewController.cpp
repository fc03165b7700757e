/*
 * Creates a controller's view lazily, keeps parent and child controller links, embeds child views
 * pinned by constraints, and shows and removes presented controllers over the tree's root view.
 * Appearance runs in two halves that recurse into a copy of the children: begin clears visible_
 * when disappearing, and end sets it when appearing. present and dismiss run the begin half at
 * once and the end half later, either from a 0.3 s fade's completion or from a later run-loop turn
 * when not animated.
 */
#include "platform/ui/ViewController.hpp"

#include <algorithm>

#include "platform/RunLoop.hpp"
#include "platform/ui/LayoutConstraint.hpp"

namespace platform {

const std::shared_ptr<View>& ViewController::view() {
    if (!view_) {
        loadView();
        // When an override leaves view_ empty, the base loadView makes the default view, so
        // viewDidLoad runs with a view in place.
        if (!view_) ViewController::loadView();  // an override that made none
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() { view_ = View::make(Rect{0, 0, 375, 812}); }

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    // removeFromParent first takes the child out of any earlier parent's list, so re-adding to the
    // same parent leaves one entry, not two.
    if (!child || child.get() == this) return;
    child->removeFromParent();
    child->parent_ = weak_from_this();
    children_.push_back(child);
}

void ViewController::removeFromParent() {
    auto parent = parent_.lock();
    if (!parent) return;
    std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
    parent_.reset();
}

void ViewController::embed(const std::shared_ptr<ViewController>& child, const std::shared_ptr<View>& container) {
    if (!child || !container) return;
    addChild(child);
    const auto& childView = child->view();
    // The frame fills the container at once, before any layout pass; the edge constraints then
    // keep it pinned, and they only drive layout because the mask translation is off.
    childView->setFrame(container->bounds());
    childView->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(childView);
    LayoutConstraint::activate(LayoutConstraint::pinToSuperview(childView, LayoutAxis::Horizontal));
    LayoutConstraint::activate(LayoutConstraint::pinToSuperview(childView, LayoutAxis::Vertical));
    // A child of a controller that is not visible gets its appearance later, when this
    // controller's own transition recurses into children_.
    if (visible_) {
        child->beginAppearanceTransition(true, false);
        child->endAppearanceTransition(true, false);
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    view();
    if (appearing) viewWillAppear(animated);
    else viewWillDisappear(animated);
    if (!appearing) visible_ = false;
    // A copy, so callbacks that add or remove children do not disturb the loop.
    const auto children = children_;
    for (const auto& child : children) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition(bool appearing, bool animated) {
    if (appearing) visible_ = true;
    if (appearing) viewDidAppear(animated);
    else viewDidDisappear(animated);
    const auto children = children_;
    for (const auto& child : children) child->endAppearanceTransition(appearing, animated);
}

namespace {
std::shared_ptr<View> rootOf(std::shared_ptr<View> view) {
    while (auto parent = view->superview()) view = parent;
    return view;
}
}  // namespace

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
    // Refuses when this controller already presents one or when the target is already presented
    // elsewhere.
    if (!controller || presented_ || controller->presentingViewController()) return;
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    const auto root = rootOf(view());
    const auto& shown = controller->view();
    shown->setFrame(root->bounds());
    root->addSubview(shown);
    controller->beginAppearanceTransition(true, animated);
    // finish holds the controller, keeping it alive until its end half runs.
    auto finish = [controller, animated, completion = std::move(completion)] {
        controller->endAppearanceTransition(true, animated);
        if (completion) completion();
    };
    if (animated) {
        shown->setAlpha(0);
        // animate runs the changes at once, so the reference capture does not outlive this call.
        View::animate(0.3, [&] { shown->setAlpha(1); }, [finish](bool) { finish(); });
    } else {
        RunLoop::main().post(finish);
    }
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    // With a presented controller, that one goes; otherwise this controller leaves its presenter,
    // e.g. B.dismiss() where A presented B and B presents nothing removes B from A.
    auto target = presented_;
    auto presenter = shared_from_this();
    if (!target) {
        presenter = presenting_.lock();
        if (!presenter) return;
        target = shared_from_this();
    }
    // The links are cleared at once, so a new present can start before the fade ends.
    presenter->presented_.reset();
    target->presenting_.reset();
    target->beginAppearanceTransition(false, animated);
    const auto shown = target->view();
    auto finish = [target, shown, animated, completion = std::move(completion)] {
        shown->removeFromSuperview();
        // Alpha goes back to 1 so the view is opaque if it is shown again.
        shown->setAlpha(1);
        target->endAppearanceTransition(false, animated);
        if (completion) completion();
    };
    if (animated) {
        View::animate(0.3, [&] { shown->setAlpha(0); }, [finish](bool) { finish(); });
    } else {
        RunLoop::main().post(finish);
    }
}

}  // namespace platform
