#pragma once
// What a player sees of the chat at one instant, from the views'
// presentation (running animations applied), checked for the faults of a
// transition: a label that shows outside its bubble, and a bubble or row
// taller than what it shows.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/StackView.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/chat/QLMMessageView.hpp"

namespace chat_frames {

inline constexpr double kTolerance = 0.5;

/// The view's rectangle in the root's coordinates as it shows now
/// (no transforms: the chat's rows have none).
inline platform::Rect shownRect(const platform::View& view) {
    platform::Rect r = view.presentation().frame;
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        const auto p = parent->presentation();
        r.origin.x += p.frame.minX() - p.boundsOrigin.x;
        r.origin.y += p.frame.minY() - p.boundsOrigin.y;
    }
    return r;
}

/// Hidden itself or through an ancestor, or (nearly) transparent as shown.
inline bool isShown(const platform::View& view) {
    double alpha = 1;
    for (const platform::View* v = &view; v; v = v->superview().get()) {
        if (v->isHidden()) return false;
        alpha *= v->presentation().alpha;
    }
    return alpha >= 0.01;
}

inline platform::Rect intersect(platform::Rect a, platform::Rect b) {
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

/// What of the view shows: its rectangle cut by every clipping ancestor.
inline platform::Rect visibleRect(const platform::View& view) {
    platform::Rect r = shownRect(view);
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        if (parent->clipsToBounds()) r = intersect(r, shownRect(*parent));
    }
    return r;
}

inline bool isEmpty(const platform::Rect& r) { return r.width() < kTolerance || r.height() < kTolerance; }

inline bool contains(const platform::Rect& outer, const platform::Rect& inner) {
    return inner.minX() >= outer.minX() - kTolerance && inner.minY() >= outer.minY() - kTolerance &&
           inner.maxX() <= outer.maxX() + kTolerance && inner.maxY() <= outer.maxY() + kTolerance;
}

inline std::string describe(const platform::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f × %.1f)", r.minX(), r.minY(), r.width(), r.height());
    return text;
}

/// A row's natural height: a fixed height constraint of its own, else its
/// intrinsic height; none when it has neither.
inline double naturalHeight(const platform::View& row) {
    for (const auto& c : row.constraints()) {
        if (!c->secondItem() && c->firstAttribute() == platform::LayoutAttribute::Height &&
            c->relation() == platform::LayoutRelation::Equal)
            return c->constant();
    }
    return row.intrinsicContentSize().height;
}

/// The bubble's faults as shown now.
inline std::vector<std::string> bubbleFaults(const QLMMessageView& bubble, const std::string& name) {
    std::vector<std::string> faults;
    if (!isShown(bubble) || !bubble.bg) return faults;
    const platform::Rect body = shownRect(*bubble.bg);
    if (bubble.label && isShown(*bubble.label)) {
        const platform::Rect text = visibleRect(*bubble.label);
        if (!isEmpty(text) && !contains(body, text))
            faults.push_back(name + ": the label shows at " + describe(text) + " outside its bubble " + describe(body));
    }
    return faults;
}

/// Every fault of the chat's column as shown now: labels outside their
/// bubbles, and rows taller than their content.
inline std::vector<std::string> chatFaults(const QLMChatSheetController& chat) {
    std::vector<std::string> faults;
    const auto controls = chat.controls();
    for (std::size_t i = 0; i < controls.messages.size(); ++i) {
        const auto more = bubbleFaults(*controls.messages[i], "ml" + std::to_string(i));
        faults.insert(faults.end(), more.begin(), more.end());
    }
    if (!controls.scrollView || !controls.scrollView->column) return faults;
    const auto& rows = controls.scrollView->column->arrangedSubviews();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = *rows[i];
        if (!isShown(row)) continue;
        const double natural = naturalHeight(row);
        const double shown = row.presentation().frame.height();
        if (natural >= 0 && shown > natural + kTolerance)
            faults.push_back("row " + std::to_string(i) + " is " + std::to_string(shown) + " points tall for " +
                             std::to_string(natural) + " of content");
    }
    return faults;
}

}  // namespace chat_frames
