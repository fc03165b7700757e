#pragma once
// The game's small widget kit, made of the look's roles: a label by text
// role, a button by type, a panel by surface, and the pieces of a page
// column. The sheets and controls build their views from these, so a
// colour or a type size is written down in Look.hpp alone.

#include <memory>

#include "game/QLMButtonType.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/StackView.hpp"
#include "platform/ui/View.hpp"
#include "ui/controls/Look.hpp"

class QLMButtonView;
class QLMInterfaceButtonView;

namespace kit {

// --- Labels ----------------------------------------------------------------------------

/// Gives the label the size, weight and colour of the role.
void applyRole(platform::Label& label, const look::TextRole& role);

/// A label of the role, aligned as given, of at most `lines` lines (0: as
/// many as the text needs).
std::shared_ptr<platform::Label> label(const look::TextRole& role,
                                       platform::TextAlignment alignment = platform::TextAlignment::Natural,
                                       int lines = 1);

/// Running text of a page: a label of the role and of any number of lines,
/// wrapped at `width`.
std::shared_ptr<platform::Label> pageLabel(const look::TextRole& role, platform::TextAlignment alignment,
                                           double width);

// --- Buttons ---------------------------------------------------------------------------

/// The answer and popup button, and the plain text button of the menu, the
/// credits and the end sheet, each with its layout and the look of `type`.
std::shared_ptr<QLMButtonView> button(QLMButtonType type);
std::shared_ptr<QLMInterfaceButtonView> interfaceButton(QLMButtonType type);

// --- Panels ----------------------------------------------------------------------------

/// Fills the view and rounds its corners as the surface says.
void applySurface(platform::View& view, const look::Surface& surface);

/// A view of type T painted as the surface.
template <class T = platform::View>
std::shared_ptr<T> panel(const look::Surface& surface) {
    auto view = platform::View::make<T>();
    applySurface(*view, surface);
    return view;
}

// --- Page column -----------------------------------------------------------------------

/// A view of a fixed natural size: a gap in a column, or a holder of views
/// placed by frame.
class Block : public platform::View {
public:
    explicit Block(platform::Size size) : size_(size) { setFrame({0, 0, size.width, size.height}); }
    platform::Size intrinsicContentSize() const override { return size_; }

private:
    platform::Size size_;
};

/// The column of a page: a vertical stack whose views fill its width.
std::shared_ptr<platform::StackView> pageColumn(double spacing);

/// A column on a backdrop (a popup's card on its picture): the backdrop
/// fills the column's bounds behind the arranged views.
class BackedColumn : public platform::StackView {
public:
    void setBackdrop(std::shared_ptr<platform::View> backdrop);
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::View> backdrop_;
};

/// A gap of that size.
std::shared_ptr<platform::View> gap(platform::Size size);

/// A block of that size holding the view, which fills it.
std::shared_ptr<platform::View> holding(const std::shared_ptr<platform::View>& view, platform::Size size);

}  // namespace kit
