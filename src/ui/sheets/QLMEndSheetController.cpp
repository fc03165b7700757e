/*
 * Builds and drives the end screen: a scroll view holding one column with two tagged sections, the
 * epilogue (tag 1) and the result (tag 2), and show() unhides the one that matches the stored
 * end-screen state. loadView creates every view and outlet. setupSheet must come after it, because
 * it gathers those outlets into the buttons, wheels and epilogue vectors that the other methods
 * loop over. show() reads the state from persistence, fades the page in on a first viewing, runs
 * the shake-and-activate entrance when the interface state is the end, fills the texts and lays
 * the page out. The buttons either change the stored state and show again, or hand their command
 * to the delegate.
 */
#include "ui/sheets/QLMEndSheetController.hpp"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/Window.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "ui/sheets/SheetButtons.hpp"
#include "ui/sheets/TurningWheels.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::Rect;
using platform::Size;
using platform::View;

// Labels, gaps and button rows all share one page width: the phone width less a 24-point margin on
// each side.
constexpr double screenWidth = look::phoneSize.width;
constexpr double screenHeight = look::phoneSize.height;
constexpr double margin = 24;
constexpr double pageWidth = screenWidth - 2 * margin;
constexpr double buttonHeight = 56;
constexpr double fadeInSeconds = 5.0;
constexpr double eyeDelay = 1.4;
constexpr double shakeSeconds = 0.4;
constexpr double eyeSeconds = 6.0;
// The section tags double as stored end-screen states: 1 is the epilogue and 2 the result, while 0
// takes the first-viewing fade path in show().
constexpr int epilogueSection = 1;
constexpr int resultSection = 2;

using kit::pageColumn;

// Labels are sized to the page width; alignment defaults to left, and only the titles pass
// centred.
std::shared_ptr<platform::Label> text(const look::TextRole& role,
                                      platform::TextAlignment alignment = platform::TextAlignment::Left) {
    return kit::pageLabel(role, alignment, pageWidth);
}

// An empty spacer of page width and the given height, giving vertical room inside a section
// column.
std::shared_ptr<View> gap(double height) { return kit::gap({pageWidth, height}); }

// Wraps a button in a row of page width and 56 points' height; for button0, layoutPage hides this
// row along with the button.
std::shared_ptr<View> holding(const std::shared_ptr<QLMInterfaceButtonView>& button) {
    return kit::holding(button, {pageWidth, buttonHeight});
}

}  // namespace

// The base is built from services.sound before services_ is moved in, because base classes
// initialise before members, so the move cannot empty the pointer the base receives.
QLMEndSheetController::QLMEndSheetController(QLMEndServices services)
    : QLMSheet(services.sound), services_(std::move(services)) {}

// --- Layout -------------------------------------------------------------------

QLMEndSheetController::Controls QLMEndSheetController::controls() const {
    return {eye,
            headline,
            body,
            subheadline,
            tippsHeadlineLabel,
            tippsBodyLabel,
            recommendationLabel,
            epilogueEpilogue,
            {epilogueHeadline0, epilogueHeadline1, epilogueHeadline2, epilogueHeadline3, epilogueHeadline4},
            {epilogueBody0, epilogueBody1, epilogueBody2, epilogueBody3, epilogueBody4, epilogueBody5},
            stackView,
            twitterImage,
            {button0, button1, button2}};
}

// Builds both sections into one stack view with every section present; show() later hides all but
// one by tag, and layoutPage, not this method, sets the column frame and the scroll content size.
void QLMEndSheetController::loadView() {
    auto root = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
    root->setBackgroundColor(look::background);
    scrollView = View::make<platform::ScrollView>(Rect{0, 0, screenWidth, screenHeight});
    root->addSubview(scrollView);
    stackView = pageColumn(0);
    scrollView->addSubview(stackView);

    // The epilogue.
    auto epilogue = pageColumn(14);
    // showSection compares this tag with the tag derived from the stored end-screen state.
    epilogue->setTag(epilogueSection);
    epilogueEpilogue = text(look::text::epilogueTitle, platform::TextAlignment::Center);
    epilogue->addArrangedSubview(gap(48));
    epilogue->addArrangedSubview(epilogueEpilogue);
    std::array<std::shared_ptr<platform::Label>*, sheettexts::epilogueParagraphCount> bodies{
        &epilogueBody0, &epilogueBody1, &epilogueBody2, &epilogueBody3, &epilogueBody4, &epilogueBody5};
    std::array<std::shared_ptr<platform::Label>*, sheettexts::epilogueHeadlineCount> headlines{
        &epilogueHeadline0, &epilogueHeadline1, &epilogueHeadline2, &epilogueHeadline3, &epilogueHeadline4};
    // Interleaves paragraphs and headings as body 0, heading 0, body 1, … heading 4, body 5, since
    // there are six bodies and five headings; loadEpilogue hides any slot the text leaves empty.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        *bodies[i] = text(look::text::body);
        epilogue->addArrangedSubview(*bodies[i]);
        if (i < headlines.size()) {
            *headlines[i] = text(look::text::heading);
            epilogue->addArrangedSubview(*headlines[i]);
        }
    }
    // button2 is the Continue button; its entry in buttonActions switches to the result section.
    button2 = kit::interfaceButton(QLMButtonType::GreenWithArrow);
    epilogue->addArrangedSubview(holding(button2));
    epilogue->addArrangedSubview(gap(40));
    stackView->addArrangedSubview(epilogue);

    // The result.
    auto result = pageColumn(14);
    result->setTag(resultSection);
    result->addArrangedSubview(gap(36));
    // A fixed 300-point block in which the wheels and the eye are placed by absolute frames rather
    // than by the stack.
    auto works = View::make<kit::Block>(Size{pageWidth, 300});
    const std::array<std::pair<const char*, Rect>, 13> wheelPlaces{{
        {"wheelLarge", {-6, 20, 110, 110}},
        {"wheelSmall", {92, 6, 50, 50}},
        {"wheelMedium", {226, 10, 84, 84}},
        {"wheelSmall", {296, 80, 44, 44}},
        {"wheelMedium", {4, 150, 80, 80}},
        {"wheelSmall", {70, 226, 52, 52}},
        {"wheelLarge", {236, 150, 104, 104}},
        {"wheelSmall", {200, 252, 44, 44}},
        {"wheelSmall", {130, 262, 36, 36}},
        {"wheelMedium", {64, 90, 56, 56}},
        {"wheelSmall", {170, 0, 40, 40}},
        {"wheelSmall", {282, 250, 40, 40}},
        {"wheelMedium", {-10, 238, 62, 62}},
    }};
    std::array<std::shared_ptr<platform::ImageView>*, 13> wheelOutlets{&wheel1,  &wheel2,   &wheel3, &wheel4, &wheel5,
                                                                       &wheel6,  &wheel7,   &wheel8, &wheel9, &wheel10,
                                                                       &wheel11, &wheel11b, &wheel12};
    // wheelPlaces and wheelOutlets pair by index and are both 13 long; wheel11b is the twelfth
    // entry, and setupSheet keeps the same order, so rotateWheel's index is a wheel's position
    // here.
    for (std::size_t i = 0; i < wheelOutlets.size(); ++i) {
        auto wheel = View::make<platform::ImageView>();
        wheel->setImageNamed(wheelPlaces[i].first);
        wheel->setContentMode(platform::ContentMode::ScaleAspectFit);
        wheel->setFrame(wheelPlaces[i].second);
        works->addSubview(wheel);
        *wheelOutlets[i] = wheel;
    }
    eye = View::make<platform::ImageView>();
    // Until the animation starts, the eye shows its last frame.
    eye->setImageNamed(eyeFrames[4]);
    eye->setContentMode(platform::ContentMode::ScaleAspectFit);
    // Centred across the block: on a 327-point page the x is (327 − 180) / 2 = 73.5.
    eye->setFrame({(pageWidth - 180) / 2, 50, 180, 180});
    auto eyeTap = std::make_shared<platform::TapGestureRecognizer>();
    // shared_from_this needs the controller to be owned by a shared_ptr before the view loads; a
    // tap on the eye calls eyePressed, which scrolls to the bottom.
    eyeTap->addTarget(std::static_pointer_cast<QLMEndSheetController>(shared_from_this()), "eyePressed",
                      &QLMEndSheetController::eyePressed);
    eye->addGestureRecognizer(eyeTap);
    works->addSubview(eye);
    result->addArrangedSubview(works);
    headline = text(look::text::title, platform::TextAlignment::Center);
    body = text(look::text::body);
    subheadline = text(look::text::heading);
    tippsHeadlineLabel = text(look::text::emphasis);
    tippsBodyLabel = text(look::text::body);
    recommendationLabel = text(look::text::subheading);
    // The six result labels are added in the same order in which fillResultLabels fills them.
    for (const auto& label : {headline, body, subheadline, tippsHeadlineLabel, tippsBodyLabel, recommendationLabel})
        result->addArrangedSubview(label);
    twitterImage = View::make<platform::ImageView>();
    twitterImage->setImageNamed("QLM_twitter_EN");
    twitterImage->setContentMode(platform::ContentMode::ScaleAspectFit);
    result->addArrangedSubview(twitterImage);
    // button0 offers sharing and button1 returns to the epilogue; both use the same green arrow
    // style as button2.
    button0 = kit::interfaceButton(QLMButtonType::GreenWithArrow);
    button1 = kit::interfaceButton(QLMButtonType::GreenWithArrow);
    result->addArrangedSubview(holding(button0));
    result->addArrangedSubview(holding(button1));
    result->addArrangedSubview(gap(40));
    stackView->addArrangedSubview(result);
    setView(root);
}

void QLMEndSheetController::layoutPage() {
    // The row wrapping button0 is hidden along with it, so the stack leaves no room for that row
    // when sharing is off.
    if (auto holder = button0->superview()) holder->setHidden(button0->isHidden());
    // The column's own height sets both its frame and the scroll range, which keeps
    // scrollToBottom's arithmetic in step with what is shown.
    const double height = stackView->intrinsicContentSize().height;
    stackView->setFrame({margin, 0, pageWidth, height});
    stackView->layoutIfNeeded();
    scrollView->setContentSize({screenWidth, height});
}

// Only copies outlets, so it must run after loadView. The buttons' order, 0 to 2, is the index
// into buttonActions that buttonPressed uses.
void QLMEndSheetController::setupSheet() {
    buttons = {button0, button1, button2};
    sheetbuttons::wire(*this, buttons, &QLMEndSheetController::buttonPressed, &QLMEndSheetController::buttonDown,
                       &QLMEndSheetController::buttonUp);
    for (const auto& button : buttons) button->setDecorationVisible(false);
    // The thirteen wheels keep loadView's wheelPlaces order, so each wheel's index in rotateWheel
    // is its position there.
    wheels = {wheel1, wheel2, wheel3,  wheel4,  wheel5,   wheel6, wheel7,
              wheel8, wheel9, wheel10, wheel11, wheel11b, wheel12};
    epilogueBodies = {epilogueBody0, epilogueBody1, epilogueBody2, epilogueBody3, epilogueBody4, epilogueBody5};
    epilogueHeadlines = {epilogueHeadline0, epilogueHeadline1, epilogueHeadline2, epilogueHeadline3, epilogueHeadline4};
}

// --- Showing -------------------------------------------------------------------

void QLMEndSheetController::show(bool animated) {
    QLMSheet::show(animated);
    // Only an animated show, as after a button press, jumps back to the top.
    if (animated) scrollToTop();
    auto& persistence = *services_.persistence;
    const std::int64_t state = persistence.endscreenState();
    // The tag is the stored state raised to at least 1: a state of 0 or 1 shows the epilogue, and
    // a state of 2 shows the result.
    showSection(true, static_cast<int>(std::max<std::int64_t>(state, epilogueSection)));
    // A non-zero state means the page has faded in before, so the end music starts at once and the
    // wheels are allowed to start.
    if (state != 0) {
        services_.sound->playMood(Mood::MoodEnd);
        stopWheels = false;
    } else {
        // On a first viewing the wheels stay blocked and the column fades in over five seconds;
        // only when the fade completes does the music start and the stored state become 1.
        stopWheels = true;
        stackView->setAlpha(0);
        View::animate(
            fadeInSeconds, 0, platform::AnimationCurve::EaseInOut, [this] { stackView->setAlpha(1); },
            [weakSound = std::weak_ptr(services_.sound),
             weakPersistence = std::weak_ptr(services_.persistence)](bool) {
                if (const auto sound = weakSound.lock()) sound->playMood(Mood::MoodEnd);
                if (const auto stored = weakPersistence.lock()) stored->setEndscreenState(epilogueSection);
            });
    }

    // While the menu is active, none of the entrance, eye or wheel steps run, but the sharing
    // controls and texts below are still set.
    if (!persistence.menuActive()) {
        const auto source = dataSource();
        const bool endScreenActive = source && source->endScreen();
        // The entrance runs when the end state is reached before the end screen is active: it
        // hides the view, shakes it, restores the alpha with a zero-length animation and asks the
        // delegate to activate the end screen.
        if (persistence.uiState() == QLMUIState::end && !endScreenActive) {
            view()->setAlpha(0);
            shake();
            View::animate(0, [this] { view()->setAlpha(1); });
            if (source) {
                if (auto owner = delegate())
                    owner->handleCommand(*QLMSheet::Command::plain(QLMSheet::Command::Case::activateEndScreen));
            }
            // 1.4 seconds later the eye starts, and so do the wheels if the stored state is the
            // result section at that moment.
            later(eyeDelay, Until::Hidden, [this] {
                startEyeAnimation();
                if (services_.persistence->endscreenState() == resultSection) startWheels();
            });
        } else {
            // Outside the end state, with the end screen not active, the page is only laid out and
            // show() returns here, which skips the sharing controls, the played-games count and
            // the result texts.
            if (!endScreenActive) return layoutPage();
            // The end screen is already active, so the wheels (in the result section) and the eye
            // start straight away.
            if (persistence.endscreenState() == resultSection) startWheels();
            startEyeAnimation();
        }
    }

    // Posting to the social service is unavailable here, so its picture and
    // button stay hidden.
    const bool sharing = socialSharingAvailable && state == resultSection;
    twitterImage->setHidden(!sharing);
    button0->setHidden(!sharing);
    button0->setText(BKFText::uppercased(localized("Twitter")));
    // Every show that gets this far stores the current game identifier plus one as the
    // played-games count.
    persistence.setPlayedGames(persistence.currentGameIdentifier() + 1);
    fillResultLabels();
    layoutPage();
}

// Fills the six result labels, in order, with the texts sheettexts builds from the data source's
// messages; an entry without a value keeps that label's earlier text, and with no data source all
// six are blanked.
void QLMEndSheetController::fillResultLabels() {
    const std::array<std::shared_ptr<platform::Label>, 6> labels{
        headline, body, subheadline, tippsHeadlineLabel, tippsBodyLabel, recommendationLabel};
    const auto source = dataSource();
    if (!source) {
        for (const auto& label : labels) label->setText("");
        return;
    }
    const auto texts = sheettexts::endResultTexts(source->messages());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (texts[i]) labels[i]->setText(*texts[i]);
    }
}

// The animated flag is unused: scheduled steps end, later startWheels calls are blocked, and the
// eye stops animating.
void QLMEndSheetController::hide(bool) {
    endShownSteps();
    stopWheels = true;
    eye->stopAnimating();
}

void QLMEndSheetController::showSection(bool visible, int tag) {
    // Hides every section whose tag differs, and hides all of them when visible is false; the tag
    // still decides which texts are set below, with any tag other than 1 treated as the result.
    for (const auto& section : stackView->subviews()) section->setHidden(!(visible && section->tag() == tag));
    if (tag == epilogueSection) {
        loadEpilogue();
        button2->setText(BKFText::uppercased(localized("Continue")));
    } else {
        button0->setText(BKFText::uppercased(localized("Twitter")));
        button1->setText(BKFText::uppercased(localized("BackToEpilogue")));
    }
}

// Takes the headline and body of the passage "PopupEpilogue" from the game flow; with no flow
// controller, or when the fetch throws, the labels keep their previous texts.
void QLMEndSheetController::loadEpilogue() {
    const auto flow = gameFlowController();
    if (!flow) return;
    PopupData popup;
    try {
        popup = flow->popupData("PopupEpilogue");
    } catch (...) {
        debugLog({"Loading Epilogue failed"});
        return;
    }
    epilogueEpilogue->setText(BKFText::uppercased(popup.headline));
    // sheettexts splits the body into at most six paragraphs and five headings; a label is hidden
    // when its slot is unused and gets new text only when shown.
    const auto layout = sheettexts::epilogueLayout(popup.body, epilogueBodies.size(), epilogueHeadlines.size());
    for (std::size_t i = 0; i < epilogueBodies.size(); ++i) {
        epilogueBodies[i]->setHidden(!layout.bodies[i].shown);
        if (layout.bodies[i].shown) epilogueBodies[i]->setText(layout.bodies[i].text);
    }
    for (std::size_t i = 0; i < epilogueHeadlines.size(); ++i) {
        epilogueHeadlines[i]->setHidden(!layout.headlines[i].shown);
        if (layout.headlines[i].shown) epilogueHeadlines[i]->setText(layout.headlines[i].text);
    }
}

// --- Effects -------------------------------------------------------------------

void QLMEndSheetController::shake() {
    // An additive keyframe animation on position.x adds the offsets from sheettexts to the view's
    // current position over 0.4 seconds, leaving its frame unchanged.
    platform::KeyframeAnimation animation;
    animation.keyPath = "position.x";
    animation.values = sheettexts::endShakeOffsets();
    animation.duration = shakeSeconds;
    animation.additive = true;
    view()->addKeyframeAnimation(animation);
}

void QLMEndSheetController::startEyeAnimation() {
    std::vector<std::string> names;
    // sheettexts supplies a sequence of frame indices, and each one must lie in 0–4, the five
    // names in eyeFrames.
    for (int frame : sheettexts::endEyeFrames()) names.push_back(eyeFrames[static_cast<std::size_t>(frame)]);
    eye->setAnimationImageNames(names);
    eye->setAnimationRepeatCount(0);
    // The whole frame sequence plays over six seconds.
    eye->setAnimationDuration(eyeSeconds);
    eye->startAnimating();
}

void QLMEndSheetController::startWheels() {
    // Each wheel gets a single turning chain: once the wheels are running, or while they are
    // blocked by a first viewing or by hide, further calls do nothing.
    if (wheelsRunning || stopWheels) return;
    for (std::size_t i = 0; i < wheels.size(); ++i) rotateWheel(wheels[i], i);
    wheelsRunning = true;
}

void QLMEndSheetController::rotateWheel(const std::shared_ptr<platform::ImageView>& wheel, std::size_t index) {
    const std::weak_ptr<bool> alive = alive_;
    const std::weak_ptr<platform::ImageView> weakWheel = wheel;
    // turnQuarter calls back when a turn ends, and the callback starts the next turn, so each
    // wheel keeps turning. alive_ belongs to this controller, so its expiry tells the callback not
    // to touch this; the wheel is also held weakly and checked before each turn.
    turningwheels::turnQuarter(*wheel, index, [this, alive, weakWheel, index](bool) {
        auto still = weakWheel.lock();
        if (!alive.expired() && still) rotateWheel(still, index);
    });
}

// --- Buttons and scrolling -----------------------------------------------------

void QLMEndSheetController::buttonDown(platform::Control& sender) {
    sheetbuttons::setHighlighted(buttons, sender, true);
}

void QLMEndSheetController::buttonUp(platform::Control& sender) {
    sheetbuttons::setHighlighted(buttons, sender, false);
}

// After the tap feedback, the lambda receives the pressed button's position in buttons, which
// selects its command from buttonActions.
void QLMEndSheetController::buttonPressed(platform::Control& sender) {
    sheetbuttons::afterTapFeedback(
        *this, *services_.sound, buttons, sender, [](QLMEndSheetController& sheet, std::size_t index) {
            const QLMSheet::Command& command = sheet.buttonActions[index];
            // Continue (index 2) stores the result state and shows again with animation, which
            // scrolls to the top and swaps sections; the back button (index 1) does the same with
            // the epilogue state.
            if (command.kind() == QLMSheet::Command::Case::switchToQLMMessage) {
                sheet.services_.persistence->setEndscreenState(resultSection);
                sheet.show(true);
            } else if (command.kind() == QLMSheet::Command::Case::switchToEpilogue) {
                sheet.services_.persistence->setEndscreenState(epilogueSection);
                sheet.show(true);
            } else {
                if (auto owner = sheet.delegate()) owner->handleCommand(command);
                sheet.show(false);
            }
        });
}

void QLMEndSheetController::scrollToTop() { scrollView->setContentOffset({0, 0}); }

void QLMEndSheetController::eyePressed() { scrollToBottom(true); }

void QLMEndSheetController::scrollToBottom(bool animated) {
    // Example: content 900 points high in an 812-point view gives 88; a negative value, when the
    // content is shorter than the view, or a NaN height both scroll to 0.
    const double y = scrollView->contentSize().height - scrollView->bounds().height();
    scrollView->setContentOffset({0, std::isnan(y) || y < 0 ? 0 : y}, animated);
}
