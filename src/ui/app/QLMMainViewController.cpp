// The main screen: its creation, the views it is made of and the embedding
// of every sheet. The rest of the class is spread over files of its own:
//   QLMMainViewControllerSheets.cpp    showing, hiding and wiring the sheets
//   QLMMainViewControllerStates.cpp    the interface states and the swipes
//   QLMMainViewControllerPopups.cpp    remote actions, popups, the menu
//   QLMMainViewControllerCommands.cpp  the sheets' commands, debug tools, links, mail
//   QLMMainViewControllerStory.cpp     time, activation and the story's hooks
//   QLMMainScreenKeys.cpp              the keyboard

#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "utilities/BKFString.hpp"

using namespace mainscreen::common;

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::View;

constexpr double screenWidth = look::phoneSize.width;
constexpr double screenHeight = look::phoneSize.height;

}  // namespace

// --- Creation and layout ------------------------------------------------------------------

std::shared_ptr<QLMMainViewController> QLMMainViewController::create(
    std::shared_ptr<QLMGameFlowController> gameFlow, std::map<Identifier, SheetFactory> sheets,
    std::shared_ptr<QLMDesktopServices> services) {
    return std::shared_ptr<QLMMainViewController>(
        new QLMMainViewController(std::move(gameFlow), std::move(sheets), std::move(services)));
}

QLMMainViewController::QLMMainViewController(std::shared_ptr<QLMGameFlowController> gameFlow,
                                             std::map<Identifier, SheetFactory> sheets,
                                             std::shared_ptr<QLMDesktopServices> services)
    : BaseViewController(std::move(gameFlow)),
      uiState(persistence().uiState()),
      sheetFactories_(std::move(sheets)),
      services_(services ? std::move(services) : std::make_shared<QLMDesktopServices>()) {}

QLMMainViewController::~QLMMainViewController() {
    disconnectSheets();
}

std::shared_ptr<QLMMainViewController> QLMMainViewController::self() {
    return std::static_pointer_cast<QLMMainViewController>(shared_from_this());
}
std::weak_ptr<QLMMainViewController> QLMMainViewController::weakSelf() { return self(); }

void QLMMainViewController::later(double seconds, std::function<void(QLMMainViewController&)> step,
                                  platform::Origin origin) {
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    timers_.after(seconds, [weak, step = std::move(step)] {
        if (const auto screen = weak.lock()) step(*screen);
    }, origin);
}

void QLMMainViewController::loadView() {
    const auto root = View::make<View>(platform::Rect{0, 0, screenWidth, screenHeight});
    root->setBackgroundColor(look::background);
    setView(root);

    // One container per sheet, in drawing order. Each fills the screen
    // (the chat under the title bar); its presentation constraint pulls it
    // below the screen while the sheet is hidden.
    const auto addContainer = [&](Identifier identifier, double top, double height) {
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
        const auto hidden = LayoutConstraint::equal(box, LayoutAttribute::Top, root, LayoutAttribute::Top, screenHeight,
                                                    hiddenPriority);
        hidden->setActive(true);
        box->setHidden(true);
        return hidden;
    };
    chatConstraint = addContainer(Identifier::Chat, 64, screenHeight - 64);
    // The sheets over the chat hide it while they are up.
    const auto opaque = [&](Identifier identifier) { containers_[identifier]->setBackgroundColor(look::background); };
    swipeContstraint = addContainer(Identifier::Swipe, 0, screenHeight);
    // The dimming over the chat, under the sheets that come over it.
    fadeView = View::make<View>(platform::Rect{0, 0, screenWidth, screenHeight});
    fadeView->setBackgroundColor(look::fade);
    fadeView->setHidden(true);
    fadeView->setAlpha(0);
    root->addSubview(fadeView);
    archiveConstraint = addContainer(Identifier::Archive, 64, screenHeight - 64);
    cancelTripConstraint = addContainer(Identifier::CancelTrip, 64, screenHeight - 64);
    creditsConstraint = addContainer(Identifier::Credits, 64, screenHeight - 64);
    endConstraint = addContainer(Identifier::End, 0, screenHeight);
    buttonViewControllerHeightConstraint = addContainer(Identifier::Button, 0, screenHeight);
    for (const auto identifier : {Identifier::Archive, Identifier::CancelTrip, Identifier::Credits, Identifier::End})
        opaque(identifier);

    scrollShadowTop = View::make<platform::ImageView>(platform::Image::named("scrollShadowTop"));
    scrollShadowTop->setFrame({0, 64, screenWidth, 24});
    scrollShadowTop->setUserInteractionEnabled(false);
    root->addSubview(scrollShadowTop);
    scrollShadowBottom = View::make<platform::ImageView>(platform::Image::named("scrollShadowBottom"));
    scrollShadowBottom->setFrame({0, 788, screenWidth, 24});
    scrollShadowBottom->setUserInteractionEnabled(false);
    root->addSubview(scrollShadowBottom);

    // The frame: the title bar over the sheets, lifted away on the start and
    // end screens.
    const auto bar = View::make<View>(platform::Rect{0, 0, screenWidth, 64});
    bar->setBackgroundColor(look::background);
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    // At priority 888 it holds the bar in place; at 1 the bar leaves upwards.
    frameBottomConstraint = LayoutConstraint::equal(bar, LayoutAttribute::Top, root, LayoutAttribute::Top, 0,
                                                    hiddenPriority);
    LayoutConstraint::activate({LayoutConstraint::equal(bar, LayoutAttribute::Top, root, LayoutAttribute::Top, -64, 500),
                                LayoutConstraint::equal(bar, LayoutAttribute::Left, root, LayoutAttribute::Left),
                                LayoutConstraint::fixed(bar, LayoutAttribute::Width, screenWidth),
                                LayoutConstraint::fixed(bar, LayoutAttribute::Height, 64)});
    frameBottomConstraint->setActive(true);
    screenTitleLabel = View::make<platform::Label>(platform::Rect{64, 16, 247, 36});
    screenTitleLabel->setTextColor(look::caption);
    screenTitleLabel->setFontSize(look::captionSize);
    screenTitleLabel->setTextAlignment(platform::TextAlignment::Center);
    bar->addSubview(screenTitleLabel);
    titleLine = View::make<platform::ImageView>(platform::Image::named("titleLine"));
    titleLine->setFrame({20, 56, 335, 6});
    bar->addSubview(titleLine);
    speedModeLabel = View::make<platform::Label>(platform::Rect{16, 22, 60, 20});
    speedModeLabel->setText("SPEED");
    speedModeLabel->setFontSize(11);
    speedModeLabel->setTextColor(look::brandRed);
    speedModeLabel->setHidden(true);
    bar->addSubview(speedModeLabel);

    menuShowConstraint = addContainer(Identifier::Menu, 64, screenHeight - 64);
    opaque(Identifier::Menu);

    menuButton = View::make<platform::Button>(platform::Rect{323, 12, 44, 44});
    menuButton->setImage(platform::Image::named("menuButtonOpen"));
    menuButton->setAccessibilityLabel(localized("Menu"));
    menuButton->addTarget(self(), "menuButtonPressed", platform::ControlEvent::TouchUpInside,
                          &QLMMainViewController::toggleMenu);
    root->addSubview(menuButton);

    debugBackButton = View::make<platform::Button>(platform::Rect{8, 770, 60, 32});
    debugBackButton->setTitle("BACK");
    debugBackButton->addTarget(self(), "debugBack", platform::ControlEvent::TouchUpInside,
                               &QLMMainViewController::performDebugBack);
    root->addSubview(debugBackButton);
    debugSubmitBugButton = View::make<platform::Button>(platform::Rect{307, 770, 60, 32});
    debugSubmitBugButton->setTitle("BUG");
    debugSubmitBugButton->addTarget(self(), "debugSendBugMail:", platform::ControlEvent::TouchUpInside,
                                    [](QLMMainViewController& screen) {
                                        if (persistence().isDebugMode()) screen.presentBugReportMail("");
                                    });
    root->addSubview(debugSubmitBugButton);
    debugCharacterTraits = View::make<platform::Label>(platform::Rect{76, 770, 223, 32});
    debugCharacterTraits->setFontSize(9);
    debugCharacterTraits->setTextColor(look::caption);
    root->addSubview(debugCharacterTraits);

    popupFadeView = View::make<View>(platform::Rect{0, 0, screenWidth, screenHeight});
    popupFadeView->setBackgroundColor(look::popupFade);
    popupFadeView->setHidden(true);
    popupFadeView->setAlpha(0);
    root->addSubview(popupFadeView);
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
        const auto factory = sheetFactories_.find(identifier);
        if (factory == sheetFactories_.end() || !factory->second) continue;
        const auto sheet = factory->second();
        if (!sheet) continue;
        if (const auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(sheet)) {
            std::weak_ptr<QLMDesktopServices> services = services_;
            menu->canOpenNotificationSettings = [services] {
                const auto desktop = services.lock();
                return desktop && desktop->canOpenNotificationSettings();
            };
        }
        sheetControllers[rawString(identifier)] = sheet;
    }
}

void QLMMainViewController::viewDidLoad() {
    for (const auto& [key, sheet] : sheetControllers) {
        const auto identifier = QLMSheet::identifierFromRaw(key);
        if (identifier) embed(sheet, containers_.at(*identifier));
    }
    BaseViewController::viewDidLoad();
    setRemotePlayerDelegate(true);
}

void QLMMainViewController::setupScreen() {
    connectSheets();
    // addPopupObserver
    observe(rawString(AppDelegate::NotificationIdentifier::CheckPopupToSchedule), nullptr,
            [this](const platform::Notification& notification) { checkPopupToSchedule(notification); });
}
