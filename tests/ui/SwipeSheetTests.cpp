// The swipe sheet: captions for answers 1 to 3 and the arrows lit by the
// number of answers offered.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/SettingsStore.hpp"
#include "platform/ui/Window.hpp"
#include "support/FakeLocalizationProvider.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "ui/SheetTestSupport.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/QLMSwipeSheetController.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"

namespace {

// The fake table has no entry for the swipe-down text, so the third caption falls back to the key
// itself. The key is upper-cased like the rest of the caption and written without a space.
TEST(SwipeSheetTexts, CaptionsNameAllThreeAnswersInCapitals) {
    ScopedFakeLocalization localization;
    localization->tables["EN"] = {{"Answer", "Answer"}, {"swipeLeft", "swipe left"}, {"swipeRight", "swipe right"}};
    const auto captions = sheettexts::swipeCaptions();
    EXPECT_EQ(captions[0], "ANSWER 1\nSWIPE LEFT");
    EXPECT_EQ(captions[1], "ANSWER 2\nSWIPE RIGHT");
    EXPECT_EQ(captions[2], "ANSWER 3\nSWIPEDOWN");  // a missing translation shows its key
}

// Each answer offered lights the next arrow in the order left, right, down. A count of zero or a
// negative count leaves all three arrows inactive.
TEST(SwipeSheetTexts, ArrowsAreActiveForTheAnswersOffered) {
    const std::string off = "swipeIconInactive";
    const std::vector<std::pair<std::int64_t, std::array<std::string, 3>>> cases{
        {0, {off, off, off}},
        {2, {"swipeIconLeft", "swipeIconRight", off}},
        {3, {"swipeIconLeft", "swipeIconRight", "swipeIconDown"}},
        {-1, {off, off, off}},
    };
    // The answer count is streamed with a failure, so the failing case can be identified.
    for (const auto& [answers, images] : cases) EXPECT_EQ(sheettexts::swipeArrowImages(answers), images) << answers;
}

}  // namespace

namespace {

class SwipeSheetTest : public ::testing::Test {
protected:
    // Swipe mode is switched on and the owner is set as delegate before the view loads. The host
    // becomes the window's root, so its view can receive drags.
    SwipeSheetTest() {
        platform::setImageLookup(std::make_shared<AnyImage>());
        persistence->setSwipeMode(true);
        sheet->setDelegate(owner);
        sheet->loadViewIfNeeded();
        window.setRootViewController(host);
    }
    // The global image lookup is cleared, so no later test inherits AnyImage.
    ~SwipeSheetTest() override { platform::setImageLookup(nullptr); }
    void swipe(platform::Point from, platform::Point to) {
        // The drag alone may not deliver the recogniser's action. Running the loop until idle lets
        // the command reach the owner before the test checks it.
        window.drag(from, to);
        time.loop().runUntilIdle();
    }
    std::vector<std::string> arrowImages() const {
        std::vector<std::string> names;
        for (const auto& arrow : sheet->arrowViews()) names.push_back(arrow->imageName());
        return names;
    }

    VirtualTime time;
    IsolatedSettings settings;
    std::shared_ptr<GeneralPersistence> persistence = GeneralPersistence::create(platform::SettingsStore::standard());
    std::shared_ptr<SheetOwner> owner = std::make_shared<SheetOwner>();
    std::shared_ptr<QLMSwipeSheetController> sheet =
        std::make_shared<QLMSwipeSheetController>(QLMSwipeServices{persistence});
    std::shared_ptr<platform::ViewController> host = std::make_shared<platform::ViewController>();
    platform::Window window;
};

TEST_F(SwipeSheetTest, ArrowsFollowTheAnswersOfferedAndSwipesAreReported) {
    owner->answers = 2;
    // The owner offers 2 answers, so left and right are lit and down stays inactive.
    sheet->show(false);
    EXPECT_EQ(arrowImages(), (std::vector<std::string>{"swipeIconLeft", "swipeIconRight", "swipeIconInactive"}));
    // The sheet's own view takes no touches. Swipes are caught only by the recognisers attached to
    // the host view.
    EXPECT_FALSE(sheet->view()->isUserInteractionEnabled());

    sheet->attachGestures(host->view());
    // The four recognisers match the four directions reported below. A second attach to the same
    // view must not duplicate them.
    sheet->attachGestures(host->view());  // attaching twice adds each recogniser once
    EXPECT_EQ(host->view()->gestureRecognizers().size(), 4u);
    swipe({300, 400}, {100, 400});
    swipe({100, 400}, {300, 400});
    // An upward swipe has no arrow on the sheet, but it is still passed to the owner as a command.
    swipe({180, 500}, {180, 200});  // up: reported though nothing shows it
    swipe({180, 200}, {180, 500});
    EXPECT_EQ(owner->commands, (std::vector<std::string>{"swipeLeft", "swipeRight", "swipeUp", "swipeDown"}));

    // Swipe mode off: nothing is reported.
    persistence->setSwipeMode(false);
    // The recognisers are still attached here. The swipe is dropped because the setting is read
    // when the swipe lands, not when the recognisers are attached.
    swipe({300, 400}, {100, 400});
    EXPECT_EQ(owner->commands.size(), 4u);
    persistence->setSwipeMode(true);

    // Detached, then attached again: swipes work again.
    sheet->detachGestures();
    // Detaching takes every recogniser off the host, so the next swipe goes unheard until they are
    // attached again.
    EXPECT_TRUE(host->view()->gestureRecognizers().empty());
    swipe({300, 400}, {100, 400});
    EXPECT_EQ(owner->commands.size(), 4u);
    sheet->attachGestures(host->view());
    swipe({300, 400}, {100, 400});
    EXPECT_EQ(owner->commands.size(), 5u);

    // Attaching to another view moves the recognisers.
    auto other = platform::View::make<platform::View>(platform::Rect{0, 0, 375, 812});
    // Attaching to a different view first removes the recognisers from the host, so only one view
    // ever holds them.
    sheet->attachGestures(other);
    EXPECT_TRUE(host->view()->gestureRecognizers().empty());
    EXPECT_EQ(other->gestureRecognizers().size(), 4u);
}

TEST_F(SwipeSheetTest, WithoutADelegateEveryArrowIsInactiveAndSwipesAreDropped) {
    // This sheet never gets a delegate, so it has no answer count to light arrows with and no one
    // to report swipes to.
    auto lone = std::make_shared<QLMSwipeSheetController>(QLMSwipeServices{persistence});
    lone->loadViewIfNeeded();
    lone->show(false);
    for (const auto& arrow : lone->arrowViews()) EXPECT_EQ(arrow->imageName(), "swipeIconInactive");
    lone->attachGestures(host->view());
    swipe({300, 400}, {100, 400});
    EXPECT_TRUE(owner->commands.empty());
}

}  // namespace
