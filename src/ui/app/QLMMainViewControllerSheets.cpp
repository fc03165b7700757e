// The main screen's sheets: finding them, wiring them to the screen and the
// story, and moving and fading them in and out.

#include <algorithm>
#include <cctype>

#include "game/GeneralPersistenceArchive.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "utilities/BKFString.hpp"

using namespace mainscreen::common;

namespace {

using platform::LayoutConstraint;
using platform::View;

}  // namespace

// --- Sheets ---------------------------------------------------------------------------------------

std::shared_ptr<QLMRemotePlayer> QLMMainViewController::remotePlayer() const {
    // Null when there is no game flow controller.
    return gameFlowController() ? gameFlowController()->remotePlayer : nullptr;
}

// Exact lookup by the identifier's raw string. An absent sheet gives null.
std::shared_ptr<QLMSheet> QLMMainViewController::sheetController(Identifier identifier) const {
    const auto found = sheetControllers.find(rawString(identifier));
    return found == sheetControllers.end() ? nullptr : found->second;
}

std::shared_ptr<QLMSheet> QLMMainViewController::sheetController(const std::string& name) const {
    // Compares byte by byte after tolower. The unsigned char parameters keep tolower within its
    // defined range, and ranges::equal also requires equal lengths. The first match in map order
    // wins.
    const auto sameLetter = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
    for (const auto& [key, sheet] : sheetControllers)
        if (std::ranges::equal(key, name, sameLetter)) return sheet;
    return nullptr;
}

std::shared_ptr<platform::View> QLMMainViewController::container(Identifier identifier) const {
    const auto found = containers_.find(identifier);
    return found == containers_.end() ? nullptr : found->second;
}

void QLMMainViewController::connectSheets() {
    // Maps sheet keys to the constraint that slides each sheet in. Sheets with no entry here, such
    // as Popup, keep the constraints they already have.
    const std::map<std::string, std::shared_ptr<LayoutConstraint>> presentation{
        {"Swipe", swipeContstraint},   {"Menu", menuShowConstraint},
        {"CancelTrip", cancelTripConstraint}, {"Chat", chatConstraint},
        {"Button", buttonViewControllerHeightConstraint}, {"Credits", creditsConstraint},
        {"End", endConstraint},        {"Archive", archiveConstraint},
    };
    // Every sheet gets the screen as delegate and the game flow controller as data source.
    const auto delegate = std::static_pointer_cast<QLMSheetDelegate>(self());
    for (const auto& [key, sheet] : sheetControllers) {
        sheet->setDelegate(delegate);
        sheet->setDataSource(std::static_pointer_cast<UserActionDataSource>(gameFlowController()));
        if (const auto constraint = presentation.find(key); constraint != presentation.end())
            sheet->setConstraints({constraint->second});
    }
}

void QLMMainViewController::disconnectSheets() {
    for (const auto& [key, sheet] : sheetControllers) {
        // Links are cut before the table is dropped, so sheets still alive elsewhere no longer
        // call back into the screen.
        sheet->setDelegate({});
        sheet->setDataSource({});
    }
    sheetControllers.clear();
}

void QLMMainViewController::setSheet(Identifier identifier, bool visible, bool animated,
                                     std::function<void()> completion) {
    // An empty completion becomes a no-op so callers may pass none. A missing sheet completes at
    // once.
    if (!completion) completion = [] {};
    const auto sheet = sheetController(identifier);
    if (!sheet) {
        completion();
        return;
    }
    // Every sheet is told whether a popup is up.
    if (identifier == Identifier::Popup)
        for (const auto& [key, each] : sheetControllers) each->setPopupVisible(visible);
    const double duration = animated ? screenChangeAnimationDuration : 0;
    const auto view = sheet->view();
    // Container and view are unhidden before animating, so a slide out is visible too.
    if (const auto box = view->superview()) box->setHidden(false);
    view->setHidden(false);
    // After the slide, a hidden sheet is set hidden only if it has constraints. Sheets without
    // constraints rely on the fade. Interaction follows visibility either way.
    animateSheetConstraints(sheet->constraints(), visible, [sheet, visible] {
        if (!visible && !sheet->constraints().empty()) sheet->view()->setHidden(true);
        sheet->view()->setUserInteractionEnabled(visible);
    }, duration);
    switch (identifier) {
        case Identifier::Popup:
            if (visible) {
                // The popup fades in 0.3 s later, after the slide has started, while its deferred
                // show begins at once.
                later(0.3, [sheet, completion, duration](M& screen) {
                    screen.fadeSheet(sheet, true, completion, duration);
                });
                sheet->showDeferred(animated);
            } else {
                fadeSheet(sheet, false, completion, duration);
                sheet->hide(animated);
            }
            break;
        case Identifier::Button:
            // The button sheet always fades out in 0.05 s, even when not animated. It fades in
            // with the normal duration.
            fadeSheet(sheet, visible, completion, visible ? duration : 0.05);
            if (visible)
                sheet->showDeferred(animated);
            else
                sheet->hide(animated);
            break;
        case Identifier::Chat:
            fadeSheet(sheet, visible, completion, duration);
            // Chat is activated only when shown in chat state with the menu closed. Otherwise it
            // is deactivated, even while visible.
            if (uiState == QLMUIState::chat && visible && !persistence().menuActive())
                sheet->activateDeferred(animated);
            else
                sheet->deactivate(animated);
            break;
        default:
            fadeSheet(sheet, visible, completion, duration);
            if (visible)
                sheet->showDeferred(animated);
            else
                sheet->hide(animated);
    }
}

void QLMMainViewController::fadeSheet(const std::shared_ptr<QLMSheet>& sheet, bool visible,
                                      std::function<void()> completion, double duration) {
    const auto view = sheet->view();
    // The container takes input only while visible. It is unhidden for showing but never hidden
    // here.
    if (const auto box = view->superview()) {
        box->setUserInteractionEnabled(visible);
        if (visible) box->setHidden(false);
    }
    const double alpha = visible ? 1.0 : 0.0;
    // Zero, negative or NaN durations apply the end state at once. The negated test also catches
    // NaN.
    if (!(duration > 0)) {
        view->setAlpha(alpha);
        view->setHidden(!visible);
        if (completion) completion();
        return;
    }
    view->setHidden(false);
    // The completion always runs, but the view is hidden only if the animation finished.
    View::animate(duration, 0, platform::AnimationCurve::EaseInOut, [&] { view->setAlpha(alpha); },
                  [view, visible, completion](bool finished) {
                      if (finished) view->setHidden(!visible);
                      if (completion) completion();
                  });
}

void QLMMainViewController::animateSheetConstraints(
    const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints, bool active,
    std::function<void()> completion, double duration) {
    // Showing or hiding a sheet is only a switch of its constraints' priority.
    const float priority = active ? shownPriority : hiddenPriority;
    if (duration > 0) {
        std::weak_ptr<QLMMainViewController> weak = weakSelf();
        // Any positive duration animates over screenChangeAnimationDuration, not the given one.
        // The layout pass inside the block is what animates the change.
        View::animate(screenChangeAnimationDuration, 0, platform::AnimationCurve::EaseInOut, [&] {
            for (const auto& constraint : constraints) constraint->setPriority(priority);
            if (const auto screen = weak.lock()) screen->view()->layoutIfNeeded();
        }, [completion](bool) {
            if (completion) completion();
        });
        return;
    }
    for (const auto& constraint : constraints) constraint->setPriority(priority);
    if (completion) completion();
}

void QLMMainViewController::setRemotePlayerDelegate(bool active) {
    const auto player = remotePlayer();
    if (!player) return;
    // The screen is the player's delegate only while active and in the foreground. Otherwise the
    // delegate is cleared.
    if (active && !isInBackground()) {
        const auto screen = std::static_pointer_cast<QLMRemotePlayerDelegate>(self());
        // Compared before replacing, so sheets catch up only when the screen is newly attached.
        const bool hooked = player->iosDelegate() == screen;
        player->setIosDelegate(screen);
        // Steps sent while the screen was away reached no sheet.
        if (!hooked) catchUpSheets();
    } else {
        player->setIosDelegate({});
    }
}

void QLMMainViewController::catchUpSheets() {
    // A sheet may change the table (none does today): walk a copy.
    const auto sheets = sheetControllers;
    // Only sheets currently showing catch up.
    for (const auto& [key, sheet] : sheets)
        if (sheet->isShowing()) sheet->catchUp();
}

void QLMMainViewController::hideContent(bool animated) {
    if (const auto chat = sheetController(Identifier::Chat)) chat->hide(animated);
}

void QLMMainViewController::setDisplayedPopup(std::optional<PopupData> popup) {
    // Kept on the screen and mirrored into the shared archive.
    displayedPopup_ = popup;
    GeneralPersistenceArchive::shared().displayedPopup = std::move(popup);
}
