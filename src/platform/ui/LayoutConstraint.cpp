/*
 * An active constraint is held by its first view's list, and it refers to both views weakly.
 * Changing its constant, priority or activation marks both views and their superviews for layout.
 * The solver turns a container's constraints into rules sorted by descending priority. It then
 * fills each constraint-driven subview's edge, size and centre slots, horizontal axis first, from
 * values already known. Two slots fix an axis, and views left open fall back on their intrinsic or
 * current size. Inequalities then clamp the result, and the frames are written.
 */
#include "platform/ui/LayoutConstraint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "platform/ui/View.hpp"

namespace platform {

LayoutConstraint::LayoutConstraint(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                   LayoutRelation relation, const std::shared_ptr<View>& toItem,
                                   LayoutAttribute toAttribute, double multiplier, double constant, float priority,
                                   std::string identifier)
    : first_(item),
      second_(toItem),
      firstAttribute_(attribute),
      secondAttribute_(toItem ? toAttribute : LayoutAttribute::NotAnAttribute),
      relation_(relation),
      multiplier_(multiplier),
      constant_(constant),
      priority_(std::clamp(priority, 1.0f, kLayoutPriorityRequired)),
      identifier_(std::move(identifier)) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                         LayoutRelation relation, const std::shared_ptr<View>& toItem,
                                                         LayoutAttribute toAttribute, double multiplier,
                                                         double constant, float priority, std::string identifier) {
    return std::make_shared<LayoutConstraint>(item, attribute, relation, toItem, toAttribute, multiplier, constant,
                                              priority, std::move(identifier));
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::equal(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                          const std::shared_ptr<View>& toItem,
                                                          LayoutAttribute toAttribute, double constant, float priority) {
    return make(item, attribute, LayoutRelation::Equal, toItem, toAttribute, 1, constant, priority);
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::fixed(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                          double constant, float priority) {
    return make(item, attribute, LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, constant, priority);
}

std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::pinToSuperview(const std::shared_ptr<View>& item,
                                                                                LayoutAxis axis, double leading,
                                                                                double trailing, float trailingPriority,
                                                                                std::string identifier) {
    // A null item gives a null parent too; setActive ignores constraints whose first item is gone.
    const auto parent = item ? item->superview() : nullptr;
    const bool horizontal = axis == LayoutAxis::Horizontal;
    const auto start = horizontal ? LayoutAttribute::Leading : LayoutAttribute::Top;
    const auto end = horizontal ? LayoutAttribute::Trailing : LayoutAttribute::Bottom;
    auto first = make(item, start, LayoutRelation::Equal, parent, start, 1, leading, kLayoutPriorityRequired,
                      std::move(identifier));
    // Written from the parent's side, parent.end = item.end + trailing, so a positive margin
    // leaves a gap (parent width 300, trailing 16 → item ends at 284). It lives on the parent's
    // list and reaches the solver inverted.
    auto second = make(parent, end, LayoutRelation::Equal, item, end, 1, trailing, trailingPriority);
    return {first, second};
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& c : constraints) c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& c : constraints) c->setActive(false);
}

// The layout pass runs on the container, which may be either item or an item's superview, so all
// of them are marked.
void LayoutConstraint::invalidateLayout() const {
    for (const auto& item : {firstItem(), secondItem()}) {
        if (!item) continue;
        item->setNeedsLayout();
        if (auto parent = item->superview()) parent->setNeedsLayout();
    }
}

void LayoutConstraint::setConstant(double constant) {
    if (constant == constant_) return;
    constant_ = constant;
    invalidateLayout();
}

void LayoutConstraint::setPriority(float priority) {
    // A NaN becomes 1, the lowest priority.
    priority = std::isnan(priority) ? 1.0f : std::clamp(priority, 1.0f, kLayoutPriorityRequired);
    if (priority == priority_) return;
    priority_ = priority;
    invalidateLayout();
}

void LayoutConstraint::setActive(bool active) {
    auto item = firstItem();
    // With no live first view there is no list to hold the constraint. Setting the current state
    // again does nothing, so this method never adds it twice.
    if (!item || active == active_) return;
    active_ = active;
    auto& list = item->constraints_;
    if (active) {
        // The view keeps its constraints; a constraint refers to its views
        // weakly, so there is no cycle.
        list.push_back(shared_from_this());
    } else {
        // Removed by identity.
        std::erase_if(list, [this](const auto& c) { return c.get() == this; });
    }
    invalidateLayout();
}

// ---------------------------------------------------------------------------
// The layout pass.

namespace {

// An axis is described by its min edge, max edge, size and centre; any two fix the others.
enum class Slot { Min, Max, Size, Centre };

// Every attribute not listed, NotAnAttribute included, counts as vertical.
bool horizontal(LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Right:
        case LayoutAttribute::Leading:
        case LayoutAttribute::Trailing:
        case LayoutAttribute::Width:
        case LayoutAttribute::CenterX: return true;
        default: return false;
    }
}

// CenterX, CenterY and NotAnAttribute all map to Centre.
Slot slotOf(LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
        case LayoutAttribute::Top: return Slot::Min;
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
        case LayoutAttribute::Bottom: return Slot::Max;
        case LayoutAttribute::Width:
        case LayoutAttribute::Height: return Slot::Size;
        default: return Slot::Centre;
    }
}

struct Term {
    View* item = nullptr;  // null: the constant alone
    LayoutAttribute attribute = LayoutAttribute::NotAnAttribute;
};

// One constraint seen from the subview it places: child.attribute (relation) multiplier × source +
// constant. A rule is done once its value is set or overruled.
struct Rule {
    View* child;
    LayoutAttribute attribute;
    LayoutRelation relation;
    Term source;
    double multiplier;
    double constant;
    float priority;
    bool done = false;
};

// Equalities fill the slots; once resolved, min and size are the placement on this axis.
struct AxisState {
    std::optional<double> slots[4];
    bool resolved = false;
    double min = 0;
    double size = 0;

    int known() const {
        int n = 0;
        for (const auto& s : slots) n += s.has_value();
        return n;
    }
};

struct ChildState {
    AxisState axes[2];  // horizontal, vertical
    std::optional<Size> intrinsic;  // asked once per pass: measuring a text is costly
    std::vector<const Rule*> rules;  // the view's own, in the order of rules_
};

class Solver {
public:
    // Only subviews that do not translate autoresizing masks get a state. The container's own
    // constraints that point at such a subview are inverted so that the subview becomes the placed
    // view.
    explicit Solver(View& container) : container_(container) {
        for (const auto& child : container.subviews()) {
            if (!child->translatesAutoresizingMaskIntoConstraints()) states_[child.get()];
        }
        for (const auto& child : container.subviews()) {
            if (!states_.count(child.get())) continue;
            for (const auto& c : child->constraints()) addRule(*c, child.get());
        }
        for (const auto& c : container.constraints()) {
            auto second = c->secondItem();
            if (second && states_.count(second.get())) addInverted(*c, second.get());
        }
        // Stable, so among equal priorities the order of insertion decides.
        std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
            return a.priority > b.priority;
        });
        // These pointers stay valid only because rules_ never grows after this point.
        for (auto& rule : rules_) states_[rule.child].rules.push_back(&rule);
    }

    // Horizontal runs first so that a wrapping view's height can be measured for its resolved
    // width. Negative sizes are cut to 0 only when the frames are written.
    void run() {
        solveAxis(0);
        solveAxis(1);
        applyInequalities();
        for (const auto& child : container_.subviews()) {
            auto it = states_.find(child.get());
            if (it == states_.end()) continue;
            const auto& h = it->second.axes[0];
            const auto& v = it->second.axes[1];
            child->setFrame({h.min, v.min, std::max(0.0, h.size), std::max(0.0, v.size)});
        }
    }

private:
    void addRule(const LayoutConstraint& c, View* child) {
        auto second = c.secondItem();
        View* source = second ? second.get() : nullptr;
        // Only the container, the view itself or a sibling can be a source; a constant-only rule
        // has no source and passes.
        if (source && source != &container_ && source != child && source->superview().get() != &container_) {
            return;  // out of reach
        }
        rules_.push_back({child, c.firstAttribute(), c.relation(),
                          {source, source ? c.secondAttribute() : LayoutAttribute::NotAnAttribute}, c.multiplier(),
                          c.constant(), c.priority()});
    }

    // container.a = m × child.b + k  →  child.b = (1/m) × container.a − k/m
    void addInverted(const LayoutConstraint& c, View* child) {
        // A zero multiplier cannot be inverted. For example, container.bottom = child.bottom + 16
        // becomes child.bottom = container.bottom − 16.
        if (c.multiplier() == 0) return;
        LayoutRelation relation = c.relation();
        // Dividing by a positive multiplier only moves the inequality to the other side, which
        // flips it. A negative one flips it once more, so the relation is kept.
        if (relation != LayoutRelation::Equal && c.multiplier() > 0) {
            relation = relation == LayoutRelation::LessThanOrEqual ? LayoutRelation::GreaterThanOrEqual
                                                                   : LayoutRelation::LessThanOrEqual;
        }
        rules_.push_back({child, c.secondAttribute(), relation, {&container_, c.firstAttribute()},
                          1 / c.multiplier(), -c.constant() / c.multiplier(), c.priority()});
    }

    std::optional<double> valueOf(const Term& term) {
        // Constant-only terms read as 0, leaving multiplier × 0 + constant.
        if (!term.item || term.attribute == LayoutAttribute::NotAnAttribute) return 0.0;
        const int axis = horizontal(term.attribute) ? 0 : 1;
        double min = 0, size = 0;
        // The container is read in its own bounds, so its min is 0. A constraint-driven sibling
        // not yet resolved on this axis makes the rule wait. Any other view is read from its
        // current frame.
        if (term.item == &container_) {
            const Rect b = container_.bounds();
            size = axis == 0 ? b.width() : b.height();
        } else if (auto it = states_.find(term.item); it != states_.end()) {
            const AxisState& s = it->second.axes[axis];
            if (!s.resolved) return std::nullopt;
            min = s.min;
            size = s.size;
        } else {
            const Rect f = term.item->frame();
            min = axis == 0 ? f.minX() : f.minY();
            size = axis == 0 ? f.width() : f.height();
        }
        switch (slotOf(term.attribute)) {
            case Slot::Min: return min;
            case Slot::Max: return min + size;
            case Slot::Size: return size;
            case Slot::Centre: return min + size / 2;
        }
        // Not reached; every slot returns above.
        return std::nullopt;
    }

    // Size comes from the size slot, then from two of the edges and centre (min 10, centre 60 →
    // size 100), then from the fallback. Min comes from min, max − size, or centre − size/2, else
    // from the current frame position.
    void resolve(AxisState& s, View& view, int axis) {
        const auto& [mn, mx, sz, ce] = s.slots;
        std::optional<double> size = sz;
        if (!size && mn && mx) size = *mx - *mn;
        if (!size && mn && ce) size = 2 * (*ce - *mn);
        if (!size && mx && ce) size = 2 * (*mx - *ce);
        if (!size) size = fallbackSize(view, axis, states_[&view]);
        double min;
        if (mn) min = *mn;
        else if (mx) min = *mx - *size;
        else if (ce) min = *ce - *size / 2;
        else min = axis == 0 ? view.frame().minX() : view.frame().minY();
        s.min = min;
        s.size = *size;
        s.resolved = true;
        // Bounds hold before anyone reads the placement.
        const auto& own = states_[&view].rules;
        // Own rules are ordered strongest first, so walking backwards applies the strongest bound
        // last, and it wins.
        for (auto it = own.rbegin(); it != own.rend(); ++it) {
            if ((*it)->relation != LayoutRelation::Equal && (horizontal((*it)->attribute) ? 0 : 1) == axis) {
                applyBound(**it, s);
            }
        }
    }

    // The intrinsic size (a height for the width the view was just given),
    // or the current one.
    static double fallbackSize(View& view, int axis, ChildState& state) {
        // A negative intrinsic dimension means none, so the current frame is used. The height is
        // asked for at the resolved width with an unbounded height.
        if (!state.intrinsic) state.intrinsic = view.intrinsicContentSize();
        const Size intrinsic = *state.intrinsic;
        const AxisState& horizontal = state.axes[0];
        const Rect f = view.frame();
        if (axis == 0) return intrinsic.width >= 0 ? intrinsic.width : f.width();
        if (intrinsic.height < 0) return f.height();
        const double width = horizontal.resolved ? horizontal.size : f.width();
        return view.sizeThatFits({width, std::numeric_limits<double>::infinity()}).height;
    }

    bool inAxis(const Rule& rule, int axis) const {
        return rule.relation == LayoutRelation::Equal && (horizontal(rule.attribute) ? 0 : 1) == axis;
    }

    void solveAxis(int axis) {
        // Rules still open per view: a view whose rules are all settled takes
        // its remaining values from its intrinsic or current size at once.
        std::map<View*, int> open;
        for (const auto& rule : rules_) {
            if (inAxis(rule, axis)) ++open[rule.child];
        }
        // Views with no equality on this axis are placed at once; operator[] gives them a count of
        // 0.
        for (auto& [view, state] : states_) {
            if (!open[view]) resolve(state.axes[axis], *view, axis);
        }
        // When a view's last open rule is done, the view is placed from whatever slots are filled.
        auto settle = [&](Rule& rule, AxisState& s) {
            rule.done = true;
            if (--open[rule.child] == 0 && !s.resolved) resolve(s, *rule.child, axis);
        };
        for (bool progress = true; progress;) {
            progress = false;
            for (auto& rule : rules_) {
                if (rule.done || !inAxis(rule, axis)) continue;
                AxisState& s = states_[rule.child].axes[axis];
                auto& slot = s.slots[static_cast<int>(slotOf(rule.attribute))];
                if (s.resolved || slot) {  // a stronger rule has decided it
                    settle(rule, s);
                    continue;
                }
                // A stronger rule that cannot compute yet would decide this value, so this rule
                // waits rather than taking the slot first.
                if (strongerWaiting(rule, axis)) continue;
                const auto source = valueOf(rule.source);
                if (!source) continue;
                slot = rule.multiplier * *source + rule.constant;
                progress = true;
                // Two slots fix the axis; resolving now lets the view's weaker rules be settled as
                // overruled.
                if (s.known() >= 2) resolve(s, *rule.child, axis);
                settle(rule, s);
            }
            // A whole sweep set nothing, so progress now depends on placing views by force.
            if (!progress) progress = placeStuckViews(axis);
        }
    }

    // What is left waits on something that will not come: place the views
    // that wait on nobody from what they have, or all when each waits.
    bool placeStuckViews(int axis) {
        // The first pass places only views with no open equality on this axis. The second runs
        // only when every unresolved view waits, and places them all, which breaks cycles. The
        // loop stops when nothing is left unresolved.
        std::vector<View*> waiting;
        for (const auto& rule : rules_) {
            if (!rule.done && rule.relation == LayoutRelation::Equal && (horizontal(rule.attribute) ? 0 : 1) == axis) {
                waiting.push_back(rule.child);
            }
        }
        bool placed = false;
        for (int pass = 0; pass < 2 && !placed; ++pass) {
            for (auto& [view, state] : states_) {
                if (state.axes[axis].resolved) continue;
                if (pass == 0 && std::find(waiting.begin(), waiting.end(), view) != waiting.end()) continue;
                resolve(state.axes[axis], *view, axis);
                placed = true;
            }
        }
        return placed;
    }

    // Whether a stronger rule of the same view and axis that still waits
    // would decide this rule's value: one for the same slot, or enough
    // others to settle the axis first.
    bool strongerWaiting(const Rule& rule, int axis) const {
        // Only rules ahead of this one in the view's list count, meaning stronger ones or earlier
        // ties. Open rules for empty slots are added to the known slots. For example, a view with
        // required leading and width rules waiting on a sibling holds back a weaker trailing rule:
        // 0 + 2 ≥ 2.
        const ChildState& state = states_.at(rule.child);
        const AxisState& s = state.axes[axis];
        int others = 0;
        for (const Rule* other : state.rules) {
            if (other == &rule) break;
            if (other->done || !inAxis(*other, axis)) continue;
            if (slotOf(other->attribute) == slotOf(rule.attribute)) return true;
            if (!s.slots[static_cast<int>(slotOf(other->attribute))]) ++others;
        }
        return s.known() + others >= 2;
    }

    // Size bounds change only the size. Edge and centre bounds move the view and keep its size (an
    // at-least bound of 200 on Max with min 150 and size 30 → min 170).
    void applyBound(const Rule& rule, AxisState& s) {
        const auto source = valueOf(rule.source);
        if (!source) return;
        const double bound = rule.multiplier * *source + rule.constant;
        const bool atLeast = rule.relation == LayoutRelation::GreaterThanOrEqual;
        auto clamp = [&](double value) { return atLeast ? std::max(value, bound) : std::min(value, bound); };
        switch (slotOf(rule.attribute)) {
            case Slot::Size: s.size = clamp(s.size); break;
            case Slot::Min: s.min = clamp(s.min); break;
            case Slot::Max: s.min = clamp(s.min + s.size) - s.size; break;
            case Slot::Centre: s.min = clamp(s.min + s.size / 2) - s.size / 2; break;
        }
    }

    // Bounds whose sources were placed later than their views.
    void applyInequalities() {
        // Bounds are applied again now that both axes are placed, so their sources have values;
        // the strongest goes last.
        for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {  // the strongest last
            if (it->relation == LayoutRelation::Equal) continue;
            applyBound(*it, states_[it->child].axes[horizontal(it->attribute) ? 0 : 1]);
        }
    }

    View& container_;
    std::map<View*, ChildState> states_;
    std::vector<Rule> rules_;
};

}  // namespace

// A fresh solver runs each pass; nothing carries over between passes.
void solveConstraints(View& container) { Solver(container).run(); }

}  // namespace platform
