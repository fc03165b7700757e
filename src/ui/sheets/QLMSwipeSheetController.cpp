/*
 * Lays out three arrow images and captions near the bottom of a full-screen view that lets touches
 * through, and turns the four swipe recognisers' events into commands for the delegate. loadView
 * creates the views, setupSheet collects them in left, right, down order, and show fills them from
 * sheettexts, whose arrays use that same order. attachGestures moves the recognisers onto another
 * view. Each swipe passes through report, which drops it unless swipe mode is on.
 */
#include "ui/sheets/QLMSwipeSheetController.hpp"

#include <array>

#include "platform/ui/Window.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::SwipeDirection;
using platform::SwipeGestureRecognizer;
using platform::View;

constexpr double screenWidth = look::phoneSize.width;
constexpr double screenHeight = look::phoneSize.height;
constexpr double arrowSize = 48;
constexpr double captionWidth = 112;
constexpr double captionHeight = 40;

std::shared_ptr<platform::Label> caption(platform::Rect frame) {
    auto label = kit::label(look::text::footnote, platform::TextAlignment::Center, 2);
    label->setFrame(frame);
    return label;
}

std::shared_ptr<platform::ImageView> arrow(platform::Rect frame) {
    auto image = View::make<platform::ImageView>();
    image->setFrame(frame);
    image->setContentMode(platform::ContentMode::ScaleAspectFit);
    image->setImageNamed("swipeIconInactive");
    return image;
}

}  // namespace

QLMSwipeSheetController::QLMSwipeSheetController(QLMSwipeServices services)
    : services_(std::move(services)),
      swipeLeft(std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Left)),
      swipeUp(std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Up)),
      swipeDown(std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Down)),
      swipeRight(std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Right)) {}

QLMSwipeSheetController::~QLMSwipeSheetController() { detachGestures(); }

void QLMSwipeSheetController::loadView() {
    auto root = View::make<View>(platform::Rect{0, 0, screenWidth, screenHeight});
    // The arrows sit 132 points above the bottom edge, and each caption sits 6 points below its
    // arrow. The down arrow and its caption sit 12 points lower than the side ones.
    const double arrowTop = screenHeight - 132;
    const double captionTop = arrowTop + arrowSize + 6;
    arrowLeft = arrow({32, arrowTop, arrowSize, arrowSize});
    arrowRight = arrow({screenWidth - 32 - arrowSize, arrowTop, arrowSize, arrowSize});
    arrowDown = arrow({(screenWidth - arrowSize) / 2, arrowTop + 12, arrowSize, arrowSize});
    // Each side caption is centred 20 points inward of its arrow. The left caption starts at x =
    // 32 + 24 - 56 + 20 = 20, and the right caption mirrors it by ending at screenWidth - 20.
    labelLeft = caption({32 + arrowSize / 2 - captionWidth / 2 + 20, captionTop, captionWidth, captionHeight});
    labelRight =
        caption({screenWidth - 32 - arrowSize / 2 - captionWidth / 2 - 20, captionTop, captionWidth, captionHeight});
    labelDown = caption({(screenWidth - captionWidth) / 2, captionTop + 12, captionWidth, captionHeight});
    for (const auto& view :
         std::vector<std::shared_ptr<View>>{arrowLeft, arrowRight, arrowDown, labelLeft, labelRight, labelDown})
        root->addSubview(view);
    setView(root);
}

void QLMSwipeSheetController::viewDidLoad() {
    QLMSheet::viewDidLoad();
    // Touches go through to the sheets below.
    view()->setUserInteractionEnabled(false);
}

void QLMSwipeSheetController::setupSheet() {
    // Until this runs, both lists are empty, so show fills nothing. The order must match the
    // arrays from swipeCaptions and swipeArrowImages.
    labels = {labelLeft, labelRight, labelDown};
    arrows = {arrowLeft, arrowRight, arrowDown};
}

void QLMSwipeSheetController::show(bool animated) {
    QLMSheet::show(animated);
    const auto captions = sheettexts::swipeCaptions();
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(captions[i]);
    const auto owner = delegate();
    // Without a delegate the count is 0, so every arrow shows the inactive image.
    const auto images = sheettexts::swipeArrowImages(owner ? owner->numberOfAnswers() : 0);
    for (std::size_t i = 0; i < arrows.size(); ++i) arrows[i]->setImageNamed(images[i]);
}

void QLMSwipeSheetController::attachGestures(const std::shared_ptr<platform::View>& view) {
    // Attaching to null, or to the view that already holds the recognisers, changes nothing.
    // Otherwise the recognisers leave the previous view first, so they sit on one view at a time.
    if (!view || swipeGestureView.lock() == view) return;
    detachGestures();
    swipeGestureView = view;
    // shared_from_this requires this controller to be owned by a shared_ptr.
    const auto self = std::static_pointer_cast<QLMSwipeSheetController>(shared_from_this());
    swipeLeft->addTarget(self, "left", &QLMSwipeSheetController::left);
    swipeDown->addTarget(self, "down", &QLMSwipeSheetController::down);
    swipeUp->addTarget(self, "up", &QLMSwipeSheetController::up);
    swipeRight->addTarget(self, "right", &QLMSwipeSheetController::right);
    for (const auto& recognizer : {swipeLeft, swipeDown, swipeUp, swipeRight}) view->addGestureRecognizer(recognizer);
}

void QLMSwipeSheetController::detachGestures() {
    // If the view is already gone there is nothing to remove, and only the weak reference is
    // cleared.
    if (auto view = swipeGestureView.lock()) {
        for (const auto& recognizer : {swipeLeft, swipeDown, swipeUp, swipeRight})
            view->removeGestureRecognizer(recognizer);
    }
    swipeGestureView.reset();
}

void QLMSwipeSheetController::report(QLMSheet::Command::Case command) {
    // A swipe is dropped outside swipe mode or when no delegate is set. The up swipe is reported
    // too, though no answer is shown for it.
    if (!services_.persistence->swipeMode()) return;
    if (auto owner = delegate()) owner->handleCommand(*QLMSheet::Command::plain(command));
}

void QLMSwipeSheetController::left() { report(QLMSheet::Command::Case::swipeLeft); }

void QLMSwipeSheetController::down() { report(QLMSheet::Command::Case::swipeDown); }

void QLMSwipeSheetController::right() { report(QLMSheet::Command::Case::swipeRight); }

void QLMSwipeSheetController::up() { report(QLMSheet::Command::Case::swipeUp); }
