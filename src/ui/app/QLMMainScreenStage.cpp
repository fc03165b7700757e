// The main screen's stage: its views and sheets, and moving and fading them
// in and out.

#include "ui/app/QLMMainScreenStage.hpp"

#include <algorithm>
#include <cctype>

#include "game/UserActionDataSource.hpp"
#include "ui/app/QLMDesktopServices.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "utilities/BKFString.hpp"

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::View;
using Identifier = QLMSheet::Identifier;

// Every full-screen frame and container below is sized from this one fixed phone size.
constexpr double screenWidth = look::phoneSize.width;
constexpr double screenHeight = look::phoneSize.height;

}  // namespace

// Only the factories and services are kept; no sheet exists until buildUpper runs the factories.
QLMMainScreenStage::QLMMainScreenStage(std::map<Identifier, SheetFactory> factories,
                                       std::shared_ptr<QLMDesktopServices> services)
    : factories_(std::move(factories)), services_(std::move(services)) {}

// Before the sheets are dropped, each one's delegate and data source are cleared.
QLMMainScreenStage::~QLMMainScreenStage() { disconnect(); }

// Two top constraints compete: `top` at priority 500, and a second at screenHeight, below the
// screen, whose priority animateConstraints swaps between shownPriority and hiddenPriority.
// Whichever has the higher priority places the box. The second is recorded under the sheet's raw
// name, and connect later hands it to the sheet as its only constraint.
std::shared_ptr<LayoutConstraint> QLMMainScreenStage::addContainer(const std::shared_ptr<View>& root,
                                                                   Identifier identifier, double top, double height) {
    const auto box = View::make<View>(platform::Rect{0, top, screenWidth, height});
    box->setClipsToBounds(true);
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(box);
    containers_[identifier] = box;
    LayoutConstraint::activate({
        LayoutConstraint::equal(box, LayoutAttribute::Left, root, LayoutAttribute::Left),
        LayoutConstraint::fixed(box, LayoutAttribute::Width, screenWidth),
        LayoutConstraint::fixed(box, LayoutAttribute::Height, height),
        LayoutConstraint::equal(box, LayoutAttribute::Top, root, LayoutAttribute::Top, top, 500),
    });
    const auto hidden =
        LayoutConstraint::equal(box, LayoutAttribute::Top, root, LayoutAttribute::Top, screenHeight, hiddenPriority);
    hidden->setActive(true);
    box->setHidden(true);
    presentation_[rawString(identifier)] = hidden;
    return hidden;
}

// Subviews are added in drawing order, so each later one draws over the earlier ones: chat, swipe,
// the fade, the covering sheets, the button sheet, the shadows, the title bar, the menu, and the
// menu button on top. The two callbacks are kept for setSheet and fadeOut.
void QLMMainScreenStage::buildLower(const std::shared_ptr<View>& root, std::function<bool()> chatTakesPart,
                                    std::function<bool()> popupShown) {
    root_ = root;
    chatTakesPart_ = std::move(chatTakesPart);
    popupShown_ = std::move(popupShown);
    // One container per sheet, in drawing order. Each fills the screen
    // (the chat under the title bar); its presentation constraint pulls it
    // below the screen while the sheet is hidden.
    addContainer(root, Identifier::Chat, 64, screenHeight - 64);
    // The sheets over the chat hide it while they are up.
    const auto opaque = [&](Identifier identifier) { containers_[identifier]->setBackgroundColor(look::background); };
    addContainer(root, Identifier::Swipe, 0, screenHeight);
    // The dimming over the chat, under the sheets that come over it.
    fadeView_ = View::make<View>(platform::Rect{0, 0, screenWidth, screenHeight});
    fadeView_->setBackgroundColor(look::fade);
    fadeView_->setHidden(true);
    fadeView_->setAlpha(0);
    root->addSubview(fadeView_);
    addContainer(root, Identifier::Archive, 64, screenHeight - 64);
    addContainer(root, Identifier::CancelTrip, 64, screenHeight - 64);
    addContainer(root, Identifier::Credits, 64, screenHeight - 64);
    addContainer(root, Identifier::End, 0, screenHeight);
    addContainer(root, Identifier::Button, 0, screenHeight);
    // Only these four and the menu get the opaque background; chat, swipe and button stay
    // see-through.
    for (const auto identifier : {Identifier::Archive, Identifier::CancelTrip, Identifier::Credits, Identifier::End})
        opaque(identifier);

    // The shadows lie over every container but under the title bar, and they ignore touches so
    // touches reach the sheets beneath.
    scrollShadowTop_ = View::make<platform::ImageView>(platform::Image::named("scrollShadowTop"));
    scrollShadowTop_->setFrame({0, 64, screenWidth, 24});
    scrollShadowTop_->setUserInteractionEnabled(false);
    root->addSubview(scrollShadowTop_);
    scrollShadowBottom_ = View::make<platform::ImageView>(platform::Image::named("scrollShadowBottom"));
    scrollShadowBottom_->setFrame({0, 788, screenWidth, 24});
    scrollShadowBottom_->setUserInteractionEnabled(false);
    root->addSubview(scrollShadowBottom_);

    // The frame: the title bar over the sheets, lifted away on the start and
    // end screens.
    const auto bar = View::make<View>(platform::Rect{0, 0, screenWidth, 64});
    bar->setBackgroundColor(look::background);
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    // At priority 888 it holds the bar in place; at 1 the bar leaves upwards.
    frameBottomConstraint_ =
        LayoutConstraint::equal(bar, LayoutAttribute::Top, root, LayoutAttribute::Top, 0, hiddenPriority);
    // The 500-priority top holds the bar one bar-height above the screen. frameBottomConstraint_
    // at 0 overrides it while its priority is above 500.
    LayoutConstraint::activate({LayoutConstraint::equal(bar, LayoutAttribute::Top, root, LayoutAttribute::Top, -64, 500),
                                LayoutConstraint::equal(bar, LayoutAttribute::Left, root, LayoutAttribute::Left),
                                LayoutConstraint::fixed(bar, LayoutAttribute::Width, screenWidth),
                                LayoutConstraint::fixed(bar, LayoutAttribute::Height, 64)});
    frameBottomConstraint_->setActive(true);
    titleLabel_ = View::make<platform::Label>(platform::Rect{64, 16, 247, 36});
    titleLabel_->setTextColor(look::caption);
    titleLabel_->setFontSize(look::captionSize);
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    bar->addSubview(titleLabel_);
    titleLine_ = View::make<platform::ImageView>(platform::Image::named("titleLine"));
    titleLine_->setFrame({20, 56, 335, 6});
    bar->addSubview(titleLine_);
    speedModeLabel_ = View::make<platform::Label>(platform::Rect{16, 22, 60, 20});
    speedModeLabel_->setText("SPEED");
    speedModeLabel_->setFontSize(11);
    speedModeLabel_->setTextColor(look::brandRed);
    // The label stays hidden until setSpeedModeShown turns it on.
    speedModeLabel_->setHidden(true);
    bar->addSubview(speedModeLabel_);

    // The menu container is added after the title bar so the menu draws over it, and before the
    // menu button so the button stays tappable over the open menu.
    addContainer(root, Identifier::Menu, 64, screenHeight - 64);
    opaque(Identifier::Menu);

    menuButton_ = View::make<platform::Button>(platform::Rect{323, 12, 44, 44});
    menuButton_->setImage(platform::Image::named("menuButtonOpen"));
    menuButton_->setAccessibilityLabel(localized("Menu"));
    root->addSubview(menuButton_);
}

// Popup and clock get bare containers with no presentation constraint, so their sheets never slide
// and appear only by fading. The popup's dimming view is added first so it lies under the popup.
void QLMMainScreenStage::buildUpper(const std::shared_ptr<View>& root) {
    popupFadeView_ = View::make<View>(platform::Rect{0, 0, screenWidth, screenHeight});
    popupFadeView_->setBackgroundColor(look::popupFade);
    popupFadeView_->setHidden(true);
    popupFadeView_->setAlpha(0);
    root->addSubview(popupFadeView_);
    const auto popupBox = View::make<View>(platform::Rect{0, 0, screenWidth, screenHeight});
    popupBox->setHidden(true);
    root->addSubview(popupBox);
    containers_[Identifier::Popup] = popupBox;
    const auto clockBox = View::make<View>(platform::Rect{0, 0, 0, 0});
    clockBox->setHidden(true);
    root->addSubview(clockBox);
    containers_[Identifier::Clock] = clockBox;

    // The embeddings: every sheet the program has, under its identifier.
    for (const auto identifier : QLMSheet::allSheets) {
        // An identifier with no factory, an empty factory or a factory that yields null is
        // skipped. sheet() then returns null for it, and setSheet only runs the completion.
        const auto factory = factories_.find(identifier);
        if (factory == factories_.end() || !factory->second) continue;
        const auto sheet = factory->second();
        if (!sheet) continue;
        if (const auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(sheet)) {
            // The services are held weakly so the menu's closure does not keep them alive; once
            // they are gone it answers false.
            std::weak_ptr<QLMDesktopServices> services = services_;
            menu->canOpenNotificationSettings = [services] {
                const auto desktop = services.lock();
                return desktop && desktop->canOpenNotificationSettings();
            };
        }
        sheets_[rawString(identifier)] = sheet;
    }
}

// Parts outside the switch give null.
std::shared_ptr<View> QLMMainScreenStage::view(Part part) const {
    switch (part) {
        case Part::MenuButton: return menuButton_;
        case Part::TitleLine: return titleLine_;
        case Part::TitleLabel: return titleLabel_;
        case Part::SpeedModeLabel: return speedModeLabel_;
        case Part::FadeView: return fadeView_;
        case Part::PopupFadeView: return popupFadeView_;
    }
    return nullptr;
}

// --- Sheets -----------------------------------------------------------------------------------------

std::shared_ptr<QLMSheet> QLMMainScreenStage::sheet(Identifier identifier) const {
    const auto found = sheets_.find(rawString(identifier));
    return found == sheets_.end() ? nullptr : found->second;
}

// A key matches when it differs from the name only in letter case, and the lengths must also be
// equal. Keys are tried in map order and the first match wins.
std::shared_ptr<QLMSheet> QLMMainScreenStage::sheet(const std::string& name) const {
    const auto sameLetter = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
    for (const auto& [key, each] : sheets_)
        if (std::ranges::equal(key, name, sameLetter)) return each;
    return nullptr;
}

std::shared_ptr<View> QLMMainScreenStage::container(Identifier identifier) const {
    const auto found = containers_.find(identifier);
    return found == containers_.end() ? nullptr : found->second;
}

// buildUpper must have run so the sheets exist, and buildLower so the presentation constraints
// exist. Popup and Clock have no entry in presentation_, so they are given no constraints here.
void QLMMainScreenStage::connect(const std::shared_ptr<QLMSheetDelegate>& delegate,
                                 const std::shared_ptr<UserActionDataSource>& dataSource) {
    for (const auto& [key, each] : sheets_) {
        each->setDelegate(delegate);
        each->setDataSource(dataSource);
        if (const auto constraint = presentation_.find(key); constraint != presentation_.end())
            each->setConstraints({constraint->second});
    }
}

// Afterwards the table is empty, so every sheet lookup gives null.
void QLMMainScreenStage::disconnect() {
    for (const auto& [key, each] : sheets_) {
        each->setDelegate({});
        each->setDataSource({});
    }
    sheets_.clear();
}

void QLMMainScreenStage::catchUp() {
    // A sheet may change the table (none does today): walk a copy.
    const auto sheets = sheets_;
    for (const auto& [key, each] : sheets)
        if (each->isShowing()) each->catchUp();
}

// A missing sheet still gets its completion run at once. Otherwise the container and view are
// unhidden, the presentation constraint slides the sheet, and a fade chosen by kind runs the
// completion when it ends.
void QLMMainScreenStage::setSheet(Identifier identifier, bool visible, bool animated,
                                  std::function<void()> completion) {
    if (!completion) completion = [] {};
    const auto shown = sheet(identifier);
    if (!shown) {
        completion();
        return;
    }
    // Every sheet, not only the popup, is told whether a popup is up.
    if (identifier == Identifier::Popup)
        for (const auto& [key, each] : sheets_) each->setPopupVisible(visible);
    const double duration = animated ? screenChangeAnimationDuration : 0;
    const auto view = shown->view();
    if (const auto box = view->superview()) box->setHidden(false);
    view->setHidden(false);
    animateConstraints(shown->constraints(), visible, [shown, visible] {
        // Only sheets that slid away are hidden here; a sheet without constraints, such as popup
        // or clock, is left to fadeSheet.
        if (!visible && !shown->constraints().empty()) shown->view()->setHidden(true);
        shown->view()->setUserInteractionEnabled(visible);
    }, duration);
    switch (identifier) {
        case Identifier::Popup:
            if (visible) {
                // The popup fades in 0.3 s after the slide starts, but the sheet is told to show
                // straight away.
                timers_.after(0.3, [this, shown, completion, duration] { fadeSheet(shown, true, completion, duration); });
                shown->showDeferred(animated);
            } else {
                fadeSheet(shown, false, completion, duration);
                shown->hide(animated);
            }
            break;
        case Identifier::Button:
            // Hiding the button sheet always fades over 0.05 s, so even with animated false the
            // hide runs through a short animation while the show happens at once.
            fadeSheet(shown, visible, completion, visible ? duration : 0.05);
            if (visible)
                shown->showDeferred(animated);
            else
                shown->hide(animated);
            break;
        case Identifier::Chat:
            fadeSheet(shown, visible, completion, duration);
            // The chat is activated only when it is becoming visible and chatTakesPart_ agrees;
            // every other case deactivates it.
            if (visible && chatTakesPart_ && chatTakesPart_())
                shown->activateDeferred(animated);
            else
                shown->deactivate(animated);
            break;
        default:
            fadeSheet(shown, visible, completion, duration);
            if (visible)
                shown->showDeferred(animated);
            else
                shown->hide(animated);
    }
}

// The container's touch handling follows `visible` at once, and the container is unhidden only
// when showing. A duration that is not positive, or NaN (caught by the negated test), sets alpha
// and hidden directly and runs the completion before returning. Otherwise the completion runs when
// the animation ends, finished or not, and the view is hidden only if the animation finished.
void QLMMainScreenStage::fadeSheet(const std::shared_ptr<QLMSheet>& faded, bool visible,
                                   std::function<void()> completion, double duration) {
    const auto view = faded->view();
    if (const auto box = view->superview()) {
        box->setUserInteractionEnabled(visible);
        if (visible) box->setHidden(false);
    }
    const double alpha = visible ? 1.0 : 0.0;
    if (!(duration > 0)) {
        view->setAlpha(alpha);
        view->setHidden(!visible);
        if (completion) completion();
        return;
    }
    view->setHidden(false);
    View::animate(duration, 0, platform::AnimationCurve::EaseInOut, [&] { view->setAlpha(alpha); },
                  [view, visible, completion](bool finished) {
                      if (finished) view->setHidden(!visible);
                      if (completion) completion();
                  });
}

// A positive duration only picks the animated path, which always lasts
// screenChangeAnimationDuration. Laying out the root inside the animation block is what moves the
// views; the root is held weakly and skipped once it is gone.
void QLMMainScreenStage::animateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints,
                                            bool active, std::function<void()> completion, double duration) {
    const float priority = active ? shownPriority : hiddenPriority;
    if (duration > 0) {
        std::weak_ptr<View> root = root_;
        View::animate(screenChangeAnimationDuration, 0, platform::AnimationCurve::EaseInOut, [&] {
            for (const auto& constraint : constraints) constraint->setPriority(priority);
            if (const auto view = root.lock()) view->layoutIfNeeded();
        }, [completion](bool) {
            if (completion) completion();
        });
        return;
    }
    for (const auto& constraint : constraints) constraint->setPriority(priority);
    if (completion) completion();
}

// --- The other views ------------------------------------------------------------------------------------

void QLMMainScreenStage::setTitleBarPlaced(bool placed, bool animated) {
    // Only frameBottomConstraint_'s priority changes, and no completion is needed.
    animateConstraints({frameBottomConstraint_}, placed, {}, animated ? 0.2 : 0);
}

// When animated, both views are unhidden so the alpha change can be seen, and they are hidden at
// the end only when hiding and the animation finished.
void QLMMainScreenStage::setTitleVisible(bool visible, bool animated) {
    if (animated) {
        titleLine_->setHidden(false);
        titleLabel_->setHidden(false);
        const auto line = titleLine_;
        const auto label = titleLabel_;
        View::animate(0.1, 0, platform::AnimationCurve::EaseInOut, [&] {
            line->setAlpha(visible ? 1 : 0);
            label->setAlpha(visible ? 1 : 0);
        }, [line, label, visible](bool finished) {
            if (finished && !visible) {
                line->setHidden(true);
                label->setHidden(true);
            }
        });
        return;
    }
    // The casts to View let the label and the image view share one initializer list.
    for (const auto& view : {std::static_pointer_cast<View>(titleLine_), std::static_pointer_cast<View>(titleLabel_)}) {
        view->setAlpha(visible ? 1 : 0);
        view->setHidden(!visible);
    }
}

// The method fades in or out depending on `visible`. Without animation the end state is set at
// once. When animated, the view is unhidden and faded over 0.2 s after the delay, a popup fade
// view takes touches meanwhile, and only a fade-out gets a completion.
void QLMMainScreenStage::fadeOut(const std::shared_ptr<View>& view, bool popup, bool animated, double delaySeconds,
                                 bool visible) {
    if (!animated) {
        view->setAlpha(visible ? 1 : 0);
        view->setHidden(!visible);
        return;
    }
    if (popup) view->setUserInteractionEnabled(true);
    view->setHidden(false);
    std::function<void(bool)> done;
    if (!visible) {
        // A fade-out overtaken by a fade-in leaves the view shown. The
        // popup's question goes to the screen, which may be gone by then.
        std::function<bool()> popupShown = popup ? popupShown_ : std::function<bool()>{};
        done = [view, popupShown](bool) {
            // If no popup is shown any more, the popup fade is forced to alpha 0 so the next line
            // hides it; a plain fade view has no popup check and goes by its alpha alone.
            if (popupShown && !popupShown()) view->setAlpha(0);
            if (view->alpha() != 1.0) view->setHidden(true);
        };
    }
    View::animate(0.2, delaySeconds, platform::AnimationCurve::EaseInOut, [&] { view->setAlpha(visible ? 1 : 0); },
                  done);
}

// This is the dimming over the chat, so its fade-out does no popup check.
void QLMMainScreenStage::setFadeViewVisible(bool visible, bool animated, double delaySeconds) {
    fadeOut(fadeView_, false, animated, delaySeconds, visible);
}

// This is the popup's dimming, so its fade-out checks popupShown_ at the end.
void QLMMainScreenStage::setPopupFadeViewVisible(bool visible, bool animated, double delaySeconds) {
    fadeOut(popupFadeView_, true, animated, delaySeconds, visible);
}

void QLMMainScreenStage::setScrollShadowsVisible(bool visible, bool animated) {
    for (const auto& shadow : {scrollShadowTop_, scrollShadowBottom_}) {
        if (!animated) {
            shadow->setHidden(!visible);
            shadow->setAlpha(visible ? 1 : 0);
            continue;
        }
        // Each shadow is unhidden before its alpha animates, so a shadow being shown can be seen
        // fading in.
        shadow->setHidden(false);
        View::animate(0.3, [&] {
            shadow->setAlpha(visible ? 1 : 0);
            if (!visible) shadow->setHidden(true);
        });
    }
}

void QLMMainScreenStage::setSpeedModeShown(bool shown) { speedModeLabel_->setHidden(!shown); }
