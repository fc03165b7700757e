/*
 * Forwards layout and touches to callbacks the sheet supplies; base layout runs first, and an
 * empty callback means nothing happens.
 */
#include "ui/sheets/QLMSheetRootView.hpp"

void QLMSheetRootView::layoutSubviews() {
    View::layoutSubviews();
    if (onLayout) onLayout(*this);
}

void QLMSheetRootView::deliver(const platform::Touch& touch) {
    if (onTouch) onTouch(touch);
}

void QLMSheetRootView::touchesBegan(const platform::Touch& touch) { deliver(touch); }
void QLMSheetRootView::touchesMoved(const platform::Touch& touch) { deliver(touch); }
void QLMSheetRootView::touchesEnded(const platform::Touch& touch) { deliver(touch); }
void QLMSheetRootView::touchesCancelled(const platform::Touch& touch) { deliver(touch); }
