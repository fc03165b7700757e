#pragma once
// The retained view tree. A view has a frame in its superview's
// coordinates (kept as centre and size), a bounds origin (a scroll view's
// offset), a transform about its centre, visibility, alpha, colour,
// corner radius, user interaction, a tag, ordered subviews and a weak
// superview, layout constraints, gesture recognisers, accessibility values
// and animation records.
//
// Views are shared objects: create them with View::make<T>(...) and keep
// them in shared pointers; the tree owns its
// subviews and refers to superviews weakly.
//
// Every visible change bumps the view's change count and the tree-wide
// one, so a window can redraw only when something changed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.hpp"
#include "platform/ui/Animation.hpp"
#include "platform/ui/Geometry.hpp"

namespace platform {

class GestureRecognizer;
class LayoutConstraint;
struct Touch;

/// UIView's "no intrinsic size" marker.
inline constexpr double kNoIntrinsicMetric = -1;

class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(Rect frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    /// Creates a view and runs its didCreate hook, where a view builds its
    /// subviews (a constructor cannot: the view is not shared yet).
    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        auto view = std::make_shared<T>(std::forward<Args>(args)...);
        static_cast<View&>(*view).didCreate();
        return view;
    }

    // --- Geometry ---------------------------------------------------------
    /// The untransformed rectangle in the superview's coordinates.
    Rect frame() const;
    void setFrame(Rect frame);
    Point center() const { return center_; }
    void setCenter(Point center);
    /// Origin (the scroll offset) and size in the view's own coordinates.
    Rect bounds() const { return {boundsOrigin_, size_}; }
    void setBounds(Rect bounds);
    void setBoundsOrigin(Point origin);
    Transform transform() const { return transform_; }
    void setTransform(Transform transform);

    // --- Appearance -------------------------------------------------------
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    /// Clamped to 0…1.
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    // --- Tree -------------------------------------------------------------
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    /// Adds on top; a view that has another superview moves here.
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    /// This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    bool isDescendantOf(const View& ancestor) const;
    /// Hidden itself or through an ancestor, or fully transparent.
    bool isEffectivelyHidden() const;

    // --- Coordinates and hit-testing ---------------------------------------
    Point convertFromSuperview(Point point) const;
    Point convertToSuperview(Point point) const;
    /// From the coordinates of the tree's root into this view's.
    Point convertFromRoot(Point point) const;
    Point convertToRoot(Point point) const;
    virtual bool pointInside(Point point) const;
    /// The deepest visible, interactive view under the point (in this view's
    /// coordinates): hidden views, views with alpha below 0.01 and views
    /// with user interaction off are skipped with their subviews.
    virtual std::shared_ptr<View> hitTest(Point point);

    // --- Layout -------------------------------------------------------------
    /// Off: the layout pass places the view by its constraints.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    /// Activates the constraint (it is kept by its first item).
    void addConstraint(std::shared_ptr<LayoutConstraint> constraint);
    void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    /// The active constraints whose first item is this view.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
    /// The constraint with that identifier among this view's and its
    /// descendants' constraints.
    std::shared_ptr<LayoutConstraint> constraintWithIdentifier(const std::string& identifier) const;
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    /// Lays out this view's subtree where a layout is pending, beginning at
    /// the highest ancestor whose own layout is pending.
    void layoutIfNeeded();
    /// Places the subviews; the default solves the subviews' constraints.
    virtual void layoutSubviews();
    /// The natural size of the content, kNoIntrinsicMetric where there is none.
    virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
    /// The size that fits the content within `size` (labels wrap to its width).
    virtual Size sizeThatFits(Size size) const;

    // --- Touches and gestures -----------------------------------------------
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // --- Accessibility ------------------------------------------------------
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool element) { accessibilityElement_ = element; }
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
    const std::optional<std::string>& accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(std::optional<std::string> hint) { accessibilityHint_ = std::move(hint); }
    /// Hides this view's subtree from the screen reader.
    bool accessibilityElementsHidden() const { return accessibilityElementsHidden_; }
    void setAccessibilityElementsHidden(bool hidden) { accessibilityElementsHidden_ = hidden; }

    // --- Keyboard focus ring (see KeyboardFocus) ----------------------------
    /// The shape the ring follows where it is not the view's own corner
    /// radius (a round button drawn by an image), and whether the view
    /// shows red there (the ring is white then).
    struct FocusRingShape {
        std::optional<double> cornerRadius;
        bool onRed = false;
    };
    const FocusRingShape& focusRingShape() const { return focusRingShape_; }
    void setFocusRingShape(FocusRingShape shape) { focusRingShape_ = shape; }

    // --- Animation ----------------------------------------------------------
    /// Runs `animations` at once; the properties it changes animate over
    /// `duration` seconds after `delay`. `completion` runs on the main run
    /// loop when they are done (see Animation.hpp). A duration of 0 or less
    /// changes without records; its completion still runs on a later turn.
    static void animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& animations,
                        std::function<void(bool)> completion = {});
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool)> completion = {});
    static void animateWithSpring(double duration, double delay, SpringParameters spring,
                                  const std::function<void()>& animations, std::function<void(bool)> completion = {});
    /// Changes made inside run at once even within an animation.
    static void performWithoutAnimation(const std::function<void()>& changes);

    /// The records still running or due (ended ones are dropped on reading).
    const std::vector<AnimationRecord>& animations() const;
    bool hasAnimations() const;
    void addKeyframeAnimation(KeyframeAnimation animation, std::string key = {});
    void removeKeyframeAnimation(const std::string& key);
    /// Stops every record and keyframe animation of the view (completions
    /// get finished = false).
    void removeAllAnimations();
    const std::vector<std::pair<std::string, KeyframeAnimation>>& keyframeAnimations() const;

    /// What the view looks like at `now`: model values with the running
    /// animations applied.
    struct Presentation {
        double alpha;
        Rect frame;
        Point boundsOrigin;
        Transform transform;
        std::optional<Color> backgroundColor;
    };
    Presentation presentation(Nanoseconds now) const;
    /// The same at the main run loop's current time.
    Presentation presentation() const;

    // --- Change tracking ----------------------------------------------------
    /// Grows with every visible change of this view.
    std::uint64_t changeCount() const { return changeCount_; }
    /// Grows with every visible change of any view.
    static std::uint64_t treeChangeCount();
    /// Marks the view as changed (subclasses call it when their content changes).
    void setNeedsDisplay();

protected:
    /// Run once by View::make after construction.
    virtual void didCreate() {}
    /// Called after the view joined or left a superview.
    virtual void didMoveToSuperview() {}

private:
    friend class LayoutConstraint;
    friend class Window;
    void recordChange(AnimatedProperty property, AnimatedValue from, AnimatedValue to);
    void dropEndedAnimations() const;
    void removeRecord(std::size_t index, bool cancelled) const;
    void detachChild(const View* child);
    void layoutSubtree();

    Point center_;
    Size size_;
    Point boundsOrigin_;
    Transform transform_;
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> backgroundColor_;
    double cornerRadius_ = 0;
    bool clipsToBounds_ = false;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool translatesMask_ = true;
    bool needsLayout_ = true;
    /// Some descendant waits for a layout: setNeedsLayout marks the
    /// ancestors, so a layout pass goes down only where one waits.
    bool layoutPendingBelow_ = false;

    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;

    bool accessibilityElement_ = false;
    std::optional<std::string> accessibilityLabel_;
    std::optional<std::string> accessibilityHint_;
    bool accessibilityElementsHidden_ = false;
    FocusRingShape focusRingShape_;

    mutable std::vector<AnimationRecord> records_;
    mutable std::vector<std::pair<std::string, KeyframeAnimation>> keyframes_;
    std::uint64_t changeCount_ = 0;
};

}  // namespace platform
