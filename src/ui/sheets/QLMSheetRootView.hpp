#pragma once
// The root view of a sheet whose layout is placed in code: it asks its
// sheet to place the subviews whenever it lays out, and hands the touches
// that reach it (none of its controls took them) to the sheet.

#include <functional>

#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/View.hpp"

class QLMSheetRootView : public platform::View {
public:
    /// Places the subviews for the view's current bounds.
    std::function<void(platform::View&)> onLayout;
    /// A touch that reached the view itself, with its phase.
    std::function<void(const platform::Touch&)> onTouch;

    void layoutSubviews() override;
    void touchesBegan(const platform::Touch& touch) override;
    void touchesMoved(const platform::Touch& touch) override;
    void touchesEnded(const platform::Touch& touch) override;
    void touchesCancelled(const platform::Touch& touch) override;

private:
    void deliver(const platform::Touch& touch);
};
