#pragma once
// Layout constraints: item.attribute = multiplier × toItem.attribute +
// constant (or ≥, ≤), with a priority from 1 to 1000 (required) and an
// optional identifier. Layout states switch by changing priorities: among
// the constraints that compete for the same edge or size the one with the
// highest priority wins.
//
// The layout pass (solveConstraints, run by View::layoutSubviews) places
// the subviews of one view from the constraints between them and that
// view: edges, centres, sizes and fixed spacing, solved per axis in
// priority order. A view's size falls back on its intrinsic size, and its
// position on its current one, where the constraints leave them open.
// Inequalities hold as lower or upper bounds of sizes and positions once
// the equalities are placed.

#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;

enum class LayoutAttribute { Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY, NotAnAttribute };
enum class LayoutRelation { LessThanOrEqual, Equal, GreaterThanOrEqual };
enum class LayoutAxis { Horizontal, Vertical };

inline constexpr float kLayoutPriorityRequired = 1000;

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    /// item.attribute (relation) multiplier × toItem.toAttribute + constant.
    /// Without a second item (or with NotAnAttribute) the constant alone is
    /// the value: a fixed width or height. Inactive until activated (or
    /// added to a view).
    static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                  LayoutRelation relation, const std::shared_ptr<View>& toItem,
                                                  LayoutAttribute toAttribute, double multiplier = 1,
                                                  double constant = 0, float priority = kLayoutPriorityRequired,
                                                  std::string identifier = {});
    /// item.attribute == toItem.toAttribute + constant.
    static std::shared_ptr<LayoutConstraint> equal(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                   const std::shared_ptr<View>& toItem, LayoutAttribute toAttribute,
                                                   double constant = 0, float priority = kLayoutPriorityRequired);
    /// item.attribute == constant (a width or height).
    static std::shared_ptr<LayoutConstraint> fixed(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                   double constant, float priority = kLayoutPriorityRequired);
    /// The two constraints that pin a view to its superview's edges along an
    /// axis with margins: leading/top = margin, trailing/bottom = margin,
    /// the second one with `trailingPriority`. The first is named
    /// `identifier` when one is given.
    static std::vector<std::shared_ptr<LayoutConstraint>> pinToSuperview(const std::shared_ptr<View>& item,
                                                                         LayoutAxis axis, double leading = 0,
                                                                         double trailing = 0,
                                                                         float trailingPriority = kLayoutPriorityRequired,
                                                                         std::string identifier = {});
    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    LayoutRelation relation() const { return relation_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    void setConstant(double constant);
    float priority() const { return priority_; }
    /// Clamped to 1…1000.
    void setPriority(float priority);
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    bool isActive() const { return active_; }
    void setActive(bool active);

    LayoutConstraint(const std::shared_ptr<View>& item, LayoutAttribute attribute, LayoutRelation relation,
                     const std::shared_ptr<View>& toItem, LayoutAttribute toAttribute, double multiplier,
                     double constant, float priority, std::string identifier);

private:
    void invalidateLayout() const;
    std::weak_ptr<View> first_;
    std::weak_ptr<View> second_;
    LayoutAttribute firstAttribute_;
    LayoutAttribute secondAttribute_;
    LayoutRelation relation_;
    double multiplier_;
    double constant_;
    float priority_;
    std::string identifier_;
    bool active_ = false;
};

/// Places the subviews of `container` that do not translate their frames
/// into constraints (see above).
void solveConstraints(View& container);

}  // namespace platform
