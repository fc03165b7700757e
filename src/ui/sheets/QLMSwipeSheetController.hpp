#pragma once
// In swipe mode the player answers by swiping: left, right and down choose
// answers 1, 2 and 3. The sheet shows which direction chooses which answer
// and owns the four swipe recognisers, which the main screen attaches to
// its own view so that a swipe anywhere counts; each swipe goes to the main
// screen as a command, which decides what it chooses.

#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetServices.hpp"

class QLMSwipeSheetController : public QLMSheet {
public:
    explicit QLMSwipeSheetController(QLMSwipeServices services);
    ~QLMSwipeSheetController() override;

    /// The arrows of the three answers (left, right, down), for tests to
    /// look at; the sheet keeps them.
    const std::vector<std::shared_ptr<platform::ImageView>>& arrowViews() const { return arrows; }
    /// Whether the swipes are attached to a view that still exists.
    bool gesturesAttached() const { return !swipeGestureView.expired(); }

    QLMSheetIdentifier identifier() const override { return QLMSheetIdentifier::Swipe; }
    void show(bool animated) override;
    void setupSheet() override;

    virtual void attachGestures(const std::shared_ptr<platform::View>& view);
    virtual void detachGestures();
    virtual void left();
    virtual void down();
    virtual void right();
    virtual void up();

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void report(QLMSheet::Command::Case command);

    const QLMSwipeServices services_;

    std::shared_ptr<platform::Label> labelLeft, labelRight, labelDown;
    std::shared_ptr<platform::ImageView> arrowLeft, arrowRight, arrowDown;
    std::vector<std::shared_ptr<platform::Label>> labels;
    std::vector<std::shared_ptr<platform::ImageView>> arrows;
    const std::shared_ptr<platform::SwipeGestureRecognizer> swipeLeft, swipeUp, swipeDown, swipeRight;
    std::weak_ptr<platform::View> swipeGestureView;
};
