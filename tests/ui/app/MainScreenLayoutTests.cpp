// The main screen's layout: presentation constraints move sheets and the
// title bar in and out.
#include <gtest/gtest.h>

#include "ui/app/MainScreenTestSupport.hpp"

namespace {

TEST_F(MainScreenTest, PresentationConstraintsMoveSheetsAndTheTitleBar) {
    launch();
    const auto bar = screen->stage().view(QLMMainScreenStage::Part::TitleLine)->superview();
    const auto archive = screen->container(Identifier::Archive);
    screen->switchToUIState(QLMUIState::button, false, true);
    window->layoutIfNeeded();
    // On the start screen the title bar lies above the top edge, and the archive sheet is placed
    // at or below 812.
    EXPECT_LT(bar->frame().maxY(), 1) << "the start screen has no title bar";
    EXPECT_GE(archive->frame().minY(), 812) << "a hidden sheet waits below the screen";

    controller->setStory(TWNPrebuiltStory::story().start().switchToPassage("Dr\u00fcck mich!\u00a7\u00a7\u00a70"));
    controller->setChatStarted(true);
    screen->switchToUIState(QLMUIState::archive, true, true);
    wait(1);
    window->layoutIfNeeded();
    // With the chat started and the archive shown after the animation, the bar's top is at 0 and
    // the archive's top moves up to 64.
    EXPECT_EQ(bar->frame().minY(), 0);
    EXPECT_EQ(archive->frame().minY(), 64);
}

}  // namespace
