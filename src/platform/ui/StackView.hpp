#pragma once
// A stack view lines up its arranged subviews along an axis with fixed
// spacing; hidden ones take no room. Along the axis each keeps its
// intrinsic size (Fill: the last one takes what is left; FillEqually: all
// the same; EqualSpacing: natural sizes with the rest spread between;
// Natural: natural sizes from the start, the rest left empty at the end);
// across the axis the alignment places it.

#include <memory>
#include <vector>

#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/View.hpp"

namespace platform {

enum class StackAlignment { Fill, Leading, Center, Trailing };
enum class StackDistribution { Fill, FillEqually, EqualSpacing, Natural };

class StackView : public View {
public:
    StackView() = default;
    explicit StackView(Rect frame) : View(frame) {}

    LayoutAxis axis() const { return axis_; }
    void setAxis(LayoutAxis axis);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    StackAlignment alignment() const { return alignment_; }
    void setAlignment(StackAlignment alignment);
    StackDistribution distribution() const { return distribution_; }
    void setDistribution(StackDistribution distribution);

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(std::shared_ptr<View> view);
    void insertArrangedSubview(std::shared_ptr<View> view, std::size_t index);
    /// Stops arranging the view; it stays a subview.
    void removeArrangedSubview(const std::shared_ptr<View>& view);

    void layoutSubviews() override;
    Size intrinsicContentSize() const override;

private:
    Size naturalSize(const View& view) const;
    LayoutAxis axis_ = LayoutAxis::Horizontal;
    double spacing_ = 0;
    StackAlignment alignment_ = StackAlignment::Fill;
    StackDistribution distribution_ = StackDistribution::Fill;
    std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace platform
