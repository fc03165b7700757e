/*
 * Implements views kept as a center and a size, with a tree of strongly held subviews and weak
 * superview links, dirty-flag layout, coordinate conversion, hit-testing and implicit animation.
 * Animatable setters pass old and new values to recordChange, which records an animation only
 * while an animation context pushed by animate is on this thread's stack. Each animation call
 * shares one AnimationGroup among its records, counts them in liveRecords, and finishGroup calls
 * the completion once, with false if any record was cancelled. presentation computes what shows at
 * a time from the model values, the running records and the keyframe animations.
 */
#include "platform/ui/View.hpp"

#include <algorithm>
#include <cmath>

#include "platform/RunLoop.hpp"
#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/LayoutConstraint.hpp"

namespace platform {

namespace {

// Bumped by every setNeedsDisplay of any view; treeChangeCount reads it.
std::atomic<std::uint64_t> treeChanges{0};

struct AnimationContext {
    Nanoseconds start{0};
    Nanoseconds duration{0};
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::optional<SpringParameters> spring;
    std::shared_ptr<AnimationGroup> group;
    bool disabled = false;
};

// A stack so that nested animation blocks work: recordChange uses only the innermost context.
thread_local std::vector<AnimationContext> animationContexts;

// The context of the changes made while it lives (also when they throw).
class ContextScope {
public:
    explicit ContextScope(AnimationContext context) { animationContexts.push_back(std::move(context)); }
    ~ContextScope() { animationContexts.pop_back(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

// The done flag and moving the completion out before the call make sure it runs once, even though
// both the timed post and a cancellation can reach here.
void finishGroup(const std::shared_ptr<AnimationGroup>& group) {
    if (group->done) return;
    group->done = true;
    auto completion = std::move(group->completion);
    group->completion = nullptr;
    if (completion) completion(!group->cancelled);
}

void runAnimation(double duration, double delay, AnimationCurve curve, std::optional<SpringParameters> spring,
                  const std::function<void()>& animations, std::function<void(bool)> completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    // Saturating adds keep a huge delay or duration from overflowing the clock value.
    const Nanoseconds start = saturatingAdd(RunLoop::mainNow(), durationFromSeconds(delay));
    const Nanoseconds length = durationFromSeconds(duration);
    {
        // A duration of zero or less disables the context, so the changes apply at once and record
        // nothing.
        const ContextScope scope({start, length, curve, spring, group, length.count() <= 0});
        if (animations) animations();
    }
    // With nothing recorded the completion still runs, but on a later turn of the main loop, never
    // inside this call.
    if (group->liveRecords == 0) {
        RunLoop::main().post([group] { finishGroup(group); });
    } else {
        // Cancellation may finish the group earlier; this timed finish then does nothing.
        RunLoop::main().postAt(saturatingAdd(start, length), [group] { finishGroup(group); });
    }
}

// Falls back to the model value when the recorded value holds another type.
template <class T>
T valueOr(const AnimatedValue& value, const T& fallback) {
    if (const T* v = std::get_if<T>(&value)) return *v;
    return fallback;
}

}  // namespace

View::View(Rect frame) : center_(frame.center()), size_(frame.size) {}

// Takes its running records out of their groups' counts so a cancellation elsewhere can still see
// a group reach zero.
View::~View() {
    for (auto& record : records_) {
        if (auto group = record.group.lock(); group && group->liveRecords > 0) --group->liveRecords;
    }
}

// --- Geometry -----------------------------------------------------------

Rect View::frame() const {
    // The center is the stored value: center (50,30) with size (100,40) gives origin (0,10).
    return {center_.x - size_.width / 2, center_.y - size_.height / 2, size_.width, size_.height};
}

void View::setFrame(Rect frame) {
    const Rect old = this->frame();
    if (old == frame) return;
    // Only a size change asks for layout; a move alone does not.
    const bool resized = !(old.size == frame.size);
    center_ = frame.center();
    size_ = frame.size;
    recordChange(AnimatedProperty::Frame, old, frame);
    if (resized) setNeedsLayout();
}

void View::setCenter(Point center) {
    Rect f = frame();
    // Keeps the size and moves the origin so the center lands on the point.
    f.origin = {center.x - size_.width / 2, center.y - size_.height / 2};
    setFrame(f);
}

void View::setBounds(Rect bounds) {
    setBoundsOrigin(bounds.origin);
    Rect f = frame();
    // Resizes around the unchanged center: center (50,50) with bounds size 20×10 gives origin
    // (40,45).
    f.origin = {center_.x - bounds.width() / 2, center_.y - bounds.height() / 2};
    f.size = bounds.size;
    setFrame(f);
}

void View::setBoundsOrigin(Point origin) {
    if (origin == boundsOrigin_) return;
    const Point old = boundsOrigin_;
    boundsOrigin_ = origin;
    recordChange(AnimatedProperty::BoundsOrigin, old, origin);
}

void View::setTransform(Transform transform) {
    if (transform == transform_) return;
    const Transform old = transform_;
    transform_ = transform;
    recordChange(AnimatedProperty::Transform, old, transform);
}

// --- Appearance -----------------------------------------------------------

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    setNeedsDisplay();
    // Hiding is not animated; the superview relays out as its layout may depend on which subviews
    // are hidden.
    if (auto parent = superview()) parent->setNeedsLayout();  // stacks skip hidden views
}

void View::setAlpha(double alpha) {
    // NaN becomes 0 and values clamp to [0,1]; the comparison uses the clamped value, so
    // setAlpha(2) on an opaque view changes nothing.
    alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) return;
    const double old = alpha_;
    alpha_ = alpha;
    recordChange(AnimatedProperty::Alpha, old, alpha);
}

void View::setBackgroundColor(std::optional<Color> color) {
    if (color == backgroundColor_) return;
    // A missing color animates as clear.
    const Color old = backgroundColor_.value_or(Color::clearColor());
    backgroundColor_ = color;
    recordChange(AnimatedProperty::BackgroundColor, old, color.value_or(Color::clearColor()));
}

void View::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    setNeedsDisplay();
}

void View::setClipsToBounds(bool clips) {
    if (clips == clipsToBounds_) return;
    clipsToBounds_ = clips;
    setNeedsDisplay();
}

// --- Tree -----------------------------------------------------------------

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), subviews_.size()); }

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    // Refuses null, itself and any of its ancestors, as each would make the tree a cycle.
    if (!view || view.get() == this || isDescendantOf(*view)) return;
    // detachChild does not call didMoveToSuperview, so a moved view gets one call, after its
    // insertion here; re-inserting into the same parent removes it first, so the index counts the
    // remaining subviews.
    if (auto old = view->superview()) old->detachChild(view.get());
    index = std::min(index, subviews_.size());
    view->superview_ = weak_from_this();
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    setNeedsLayout();
    setNeedsDisplay();
    view->didMoveToSuperview();
}

void View::detachChild(const View* child) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [child](const auto& v) { return v.get() == child; });
    if (it == subviews_.end()) return;
    // Holds the child while its link is cleared, in case this list held its last reference.
    auto keep = *it;  // stays alive until it has been told
    subviews_.erase(it);
    keep->superview_.reset();
    setNeedsLayout();
    setNeedsDisplay();
}

void View::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    // The superview may hold the last reference to this view; self keeps it alive until
    // didMoveToSuperview returns.
    auto self = shared_from_this();
    parent->detachChild(this);
    didMoveToSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // The end of the list is the front: it is hit-tested first.
    std::rotate(it, it + 1, subviews_.end());
    setNeedsDisplay();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
    setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Depth-first, this view before its subviews; the first match wins.
    if (tag_ == tag) return shared_from_this();
    for (const auto& child : subviews_) {
        if (auto found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

bool View::isDescendantOf(const View& ancestor) const {
    // Only strict ancestors count; a view is not its own descendant.
    for (auto v = superview(); v; v = v->superview()) {
        if (v.get() == &ancestor) return true;
    }
    return false;
}

bool View::isEffectivelyHidden() const {
    // An alpha under 0.01 counts as hidden, as in hitTest.
    if (hidden_ || alpha_ < 0.01) return true;
    auto parent = superview();
    return parent && parent->isEffectivelyHidden();
}

// --- Coordinates and hit-testing ---------------------------------------------

Point View::convertFromSuperview(Point p) const {
    // Undoes the transform about the center, then adds half the size and the bounds origin: with
    // center (100,100), size 50×50 and bounds origin (0,10), the superview point (100,100) becomes
    // (25,35).
    Point q{p.x - center_.x, p.y - center_.y};
    if (!transform_.isIdentity()) q = transform_.inverted().apply(q);
    return {q.x + size_.width / 2 + boundsOrigin_.x, q.y + size_.height / 2 + boundsOrigin_.y};
}

Point View::convertToSuperview(Point p) const {
    Point q{p.x - boundsOrigin_.x - size_.width / 2, p.y - boundsOrigin_.y - size_.height / 2};
    if (!transform_.isIdentity()) q = transform_.apply(q);
    return {q.x + center_.x, q.y + center_.y};
}

Point View::convertFromRoot(Point p) const {
    auto parent = superview();
    if (!parent) return p;
    // Converts through each ancestor from the root down.
    return convertFromSuperview(parent->convertFromRoot(p));
}

Point View::convertToRoot(Point p) const {
    auto parent = superview();
    if (!parent) return p;
    return parent->convertToRoot(convertToSuperview(p));
}

bool View::pointInside(Point p) const { return bounds().contains(p); }

std::shared_ptr<View> View::hitTest(Point p) {
    // A view that fails here hides its whole subtree from hits, and a point outside its bounds
    // reaches none of its subviews.
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_ || !pointInside(p)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto child = *it;  // a hit test may not change the tree, but be safe
        if (auto hit = child->hitTest(child->convertFromSuperview(p))) return hit;
    }
    return shared_from_this();
}

// --- Layout -------------------------------------------------------------------

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    if (translates == translatesMask_) return;
    translatesMask_ = translates;
    if (auto parent = superview()) parent->setNeedsLayout();
}

// Adding and removing only switch the constraint's activation.
void View::addConstraint(std::shared_ptr<LayoutConstraint> constraint) {
    if (constraint) constraint->setActive(true);
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    if (constraint) constraint->setActive(false);
}

std::shared_ptr<LayoutConstraint> View::constraintWithIdentifier(const std::string& identifier) const {
    // Looks at this view's own constraints first, then its subviews depth-first.
    for (const auto& c : constraints_) {
        if (c->identifier() == identifier) return c;
    }
    for (const auto& child : subviews_) {
        if (auto found = child->constraintWithIdentifier(identifier)) return found;
    }
    return nullptr;
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Marks ancestors so that layoutSubtree can find this view; the walk stops at the first
    // already marked ancestor, whose own ancestors were marked with it.
    for (auto v = superview(); v && !v->layoutPendingBelow_; v = v->superview()) v->layoutPendingBelow_ = true;
}

void View::layoutIfNeeded() {
    // A pending layout of an ancestor may move or resize this view: start
    // from the highest ancestor that waits for one.
    std::shared_ptr<View> top = shared_from_this();
    for (auto v = superview(); v; v = v->superview()) {
        if (v->needsLayout_) top = v;
    }
    top->layoutSubtree();
}

void View::layoutSubtree() {
    // Skips the whole subtree when neither this view nor anything below waits.
    if (!needsLayout_ && !layoutPendingBelow_) return;  // nothing waits here or below
    // layoutSubviews may remove this view from its superview; this keeps it alive for the walk.
    auto keep = shared_from_this();
    layoutPendingBelow_ = false;
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a setNeedsLayout made during it stays for the next
        // pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // A copy, so layoutSubviews or a child's layout may change the subviews without breaking the
    // loop.
    const auto children = subviews_;
    for (const auto& child : children) child->layoutSubtree();
}

void View::layoutSubviews() { solveConstraints(*this); }

Size View::sizeThatFits(Size) const {
    const Size intrinsic = intrinsicContentSize();
    // A negative intrinsic dimension means none, and the current size stands in; the proposed size
    // is not used.
    return {intrinsic.width >= 0 ? intrinsic.width : size_.width, intrinsic.height >= 0 ? intrinsic.height : size_.height};
}

// --- Touches --------------------------------------------------------------------

void View::touchesBegan(const Touch&) {}
void View::touchesMoved(const Touch&) {}
void View::touchesEnded(const Touch&) {}
void View::touchesCancelled(const Touch&) {}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to one view; adding it again to the same view moves it to the end
    // without a duplicate.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    recognizer->view_ = weak_from_this();
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    (*it)->view_.reset();
    recognizers_.erase(it);
}

// --- Animation -------------------------------------------------------------------

void View::animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    runAnimation(duration, delay, curve, std::nullopt, animations, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion) {
    runAnimation(duration, 0, AnimationCurve::EaseInOut, std::nullopt, animations, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, SpringParameters spring,
                             const std::function<void()>& animations, std::function<void(bool)> completion) {
    // The spring goes with the EaseInOut curve; the record carries both.
    runAnimation(duration, delay, AnimationCurve::EaseInOut, spring, animations, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    AnimationContext none;
    // A disabled context on top overrides any enclosing animate block for these changes.
    none.disabled = true;
    const ContextScope scope(std::move(none));
    if (changes) changes();
}

void View::recordChange(AnimatedProperty property, AnimatedValue from, AnimatedValue to) {
    setNeedsDisplay();
    // At most one record per property: the first one found is replaced.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].property != property) continue;
        const Nanoseconds t = RunLoop::mainNow();
        // A running animation is cut off and the new one starts from the value showing now, so the
        // view does not jump.
        if (records_[i].end() > t) from = records_[i].valueAt(t);  // continue from what shows now
        // A record still running counts as cancelled, so its group completes with false; one
        // already ended does not. This happens in performWithoutAnimation too.
        removeRecord(i, records_[i].end() > t);
        break;
    }
    if (animationContexts.empty() || animationContexts.back().disabled) return;
    const AnimationContext& context = animationContexts.back();
    AnimationRecord record{property, std::move(from), std::move(to), context.start, context.duration,
                           context.curve, context.spring, context.group};
    // The group is shared, so it can be counted through the const context.
    ++context.group->liveRecords;
    records_.push_back(std::move(record));
}

void View::removeRecord(std::size_t index, bool cancelled) const {
    const auto group = records_[index].group.lock();
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    if (!group) return;
    if (group->liveRecords > 0) --group->liveRecords;
    // A cancelled group that has no records left finishes on the next turn instead of waiting for
    // its end time.
    if (!cancelled) return;
    group->cancelled = true;
    if (group->liveRecords == 0 && !group->done) {
        RunLoop::main().post([group] { finishGroup(group); });
    }
}

void View::dropEndedAnimations() const {
    if (records_.empty() && keyframes_.empty()) return;  // spares the clock for the many still views
    const Nanoseconds t = RunLoop::mainNow();
    // Backwards, so erasing a record does not skip the next one.
    for (std::size_t i = records_.size(); i-- > 0;) {
        if (records_[i].end() <= t) removeRecord(i, false);
    }
    std::erase_if(keyframes_, [t](const auto& entry) { return entry.second.end() <= t; });
}

const std::vector<AnimationRecord>& View::animations() const {
    dropEndedAnimations();
    return records_;
}

bool View::hasAnimations() const {
    dropEndedAnimations();
    return !records_.empty() || !keyframes_.empty();
}

void View::addKeyframeAnimation(KeyframeAnimation animation, std::string key) {
    animation.start = RunLoop::mainNow();
    // A non-empty key replaces the animation that had it; animations with an empty key never
    // replace one another.
    if (!key.empty()) removeKeyframeAnimation(key);
    keyframes_.emplace_back(std::move(key), std::move(animation));
    setNeedsDisplay();
}

void View::removeKeyframeAnimation(const std::string& key) {
    // Removes every animation with the key; an empty key removes all unkeyed ones.
    std::erase_if(keyframes_, [&](const auto& entry) { return entry.first == key; });
    setNeedsDisplay();
}

void View::removeAllAnimations() {
    while (!records_.empty()) removeRecord(records_.size() - 1, true);
    keyframes_.clear();
    setNeedsDisplay();
}

const std::vector<std::pair<std::string, KeyframeAnimation>>& View::keyframeAnimations() const {
    dropEndedAnimations();
    return keyframes_;
}

View::Presentation View::presentation(Nanoseconds t) const {
    // Starts from the model values; records that have not ended override them, and keyframes apply
    // after them in the order added.
    Presentation p{alpha_, frame(), boundsOrigin_, transform_, backgroundColor_};
    for (const auto& record : records_) {
        if (record.end() <= t) continue;
        const AnimatedValue value = record.valueAt(t);
        switch (record.property) {
            case AnimatedProperty::Alpha: p.alpha = valueOr(value, p.alpha); break;
            case AnimatedProperty::Frame: p.frame = valueOr(value, p.frame); break;
            case AnimatedProperty::BoundsOrigin: p.boundsOrigin = valueOr(value, p.boundsOrigin); break;
            case AnimatedProperty::Transform: p.transform = valueOr(value, p.transform); break;
            case AnimatedProperty::BackgroundColor: p.backgroundColor = valueOr(value, p.backgroundColor.value_or(Color::clearColor())); break;
        }
    }
    for (const auto& [key, keyframe] : keyframes_) {
        const auto v = keyframe.valueAt(t);
        if (!v) continue;
        const std::string& path = keyframe.keyPath;
        if (path == "position.x") {
            // Without additive the value sets the center: width 100 and value 200 give origin.x
            // 150; with additive it shifts the origin.
            p.frame.origin.x = keyframe.additive ? p.frame.origin.x + *v : *v - p.frame.width() / 2;
        } else if (path == "position.y") {
            p.frame.origin.y = keyframe.additive ? p.frame.origin.y + *v : *v - p.frame.height() / 2;
        } else if (path == "opacity") {
            p.alpha = std::clamp(keyframe.additive ? p.alpha + *v : *v, 0.0, 1.0);
        } else if (path == "transform.rotation.z") {
            // Additive rotation and scale are composed with the transform so far; otherwise they
            // replace it.
            p.transform = keyframe.additive ? Transform::rotation(*v).concat(p.transform) : Transform::rotation(*v);
        } else if (path == "transform.scale") {
            p.transform = keyframe.additive ? Transform::scale(*v, *v).concat(p.transform) : Transform::scale(*v, *v);
        }
    }
    return p;
}

View::Presentation View::presentation() const { return presentation(RunLoop::mainNow()); }

// --- Change tracking ---------------------------------------------------------------

std::uint64_t View::treeChangeCount() { return treeChanges.load(); }

// Only this view and the global counter change; no ancestor is marked.
void View::setNeedsDisplay() {
    ++changeCount_;
    ++treeChanges;
}

}  // namespace platform
