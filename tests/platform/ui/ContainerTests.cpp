/*
 * Tests the platform's containers and controls through a Window and VirtualTime: TableView layout,
 * cell reuse and selection; ScrollView dragging, wheel and page keys; Slider values; view
 * controller lifecycle, embedding and presentation; and recorded accessibility posts. The helper
 * data sources and cells count how often cells are made and reused. The Scrolling fixture nests a
 * vertical page inside a view that pans sideways and puts a panel in front of the lower half, so
 * routing to the view under the pointer can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Accessibility.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/TableView.hpp"
#include "platform/ui/Window.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;

// A table cell that counts prepareForReuse calls and keeps the row the data source last gave it;
// row stays -1 until then.
class Cell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void prepareForReuse() override { ++reuses; }
    int reuses = 0;
    int row = -1;
};

// Data source and delegate in one. It has count rows, where row 0 is 100 tall and the rest are 50.
// Cells come only from the "customCell" pool, and selections are logged in order.
struct Rows : TableViewDataSource, TableViewDelegate {
    int count = 100;
    int made = 0;
    std::vector<IndexPath> selected;
    int numberOfRows(TableView&, int) override { return count; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        // The test registers a factory that makes Cell for this identifier, so the cast holds for
        // every cell dequeued here.
        auto cell = std::static_pointer_cast<Cell>(table.dequeueReusableCell("customCell"));
        cell->row = p.row;
        return cell;
    }
    double heightForRow(TableView&, IndexPath p) override { return p.row == 0 ? 100 : 50; }
    void didSelectRow(TableView&, IndexPath p) override { selected.push_back(p); }
};

TEST(TableView, CellsInSightAreReusedByIdentifier) {
    VirtualTime time;
    Window window;
    auto table = View::make<TableView>(Rect{0, 0, 375, 300});
    window.rootView()->addSubview(table);
    auto rows = std::make_shared<Rows>();
    table->registerCell("customCell", [&] {
        ++rows->made;
        return View::make<Cell>("customCell");
    });
    table->setDataSource(rows);
    table->setDelegate(rows);
    window.layoutIfNeeded();
    EXPECT_EQ(table->contentSize().height, 100 + 99 * 50);
    EXPECT_EQ(table->visibleCells().size(), 5u);  // 0–100, then four of 50 to 300
    EXPECT_EQ(rows->made, 5);
    auto first = std::static_pointer_cast<Cell>(table->cellForRow({0, 0}));

    // Row r starts at 100 + (r − 1) × 50, so offset 1000 is the top of row 19 and 1300 is the
    // bottom of row 24.
    table->setContentOffset({0, 1000});  // rows 19 to 24 in sight
    window.layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().size(), 6u);
    EXPECT_EQ(rows->made, 6);  // five came back from the pool, one is new
    // Row 0 left sight, so its cell went back to the pool and was handed out again after one
    // prepareForReuse.
    EXPECT_EQ(first->reuses, 1);
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);
    EXPECT_NE(table->cellForRow({0, 19}), nullptr);
    EXPECT_EQ(std::static_pointer_cast<Cell>(table->cellForRow({0, 19}))->row, 19);

    // Row 20 spans content y 1050 to 1100.
    window.tap({10, 60});  // content y 1060: row 20
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 20}}));
    EXPECT_TRUE(table->cellForRow({0, 20})->isSelected());

    rows->count = 2;
    table->reloadData();
    window.layoutIfNeeded();
    EXPECT_TRUE(table->visibleCells().empty());  // the offset lies past the two rows
    EXPECT_EQ(table->dequeueReusableCell("unknown"), nullptr);
}

// A cell whose fitted height is whatever the data source last set, for self-sizing rows.
class Sized : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    double height = 0;
    Size sizeThatFits(Size size) const override { return {size.width, height}; }
};

struct SizedRows : TableViewDataSource {
    int numberOfRows(TableView&, int) override { return 50; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = std::static_pointer_cast<Sized>(table.dequeueReusableCell("sized"));
        cell->height = p.row % 2 ? 100 : 20;  // rows of 20 and 100 in turn
        return cell;
    }
};

TEST(TableView, SelfSizingRowsTakeTheirCellsHeightsAsTheyComeIntoSight) {
    VirtualTime time;
    auto table = View::make<TableView>(Rect{0, 0, 375, 300});
    auto rows = std::make_shared<SizedRows>();
    table->registerCell("sized", [] { return View::make<Sized>("sized"); });
    table->setRowHeight(TableView::kAutomaticDimension);
    table->setEstimatedRowHeight(44);
    table->setDataSource(rows);
    table->layoutIfNeeded();
    // Rows 0 to 5 reach into the 300 points (the sixth begins at 260); the
    // 44 rows below still count with the estimate.
    EXPECT_EQ(table->visibleCells().size(), 6u);
    // Rows 0 to 3 take 20 + 100 + 20 + 100 = 240 points, so row 4 starts at 240 and is 20 tall.
    EXPECT_EQ(table->rectForRow({0, 4}), (Rect{0, 240, 375, 20}));
    // Only the six rows measured so far count with their own heights.
    EXPECT_EQ(table->contentSize().height, 20 + 100 + 20 + 100 + 20 + 100 + 44 * 44);
    EXPECT_EQ(table->cellForRow({0, 3})->frame(), (Rect{0, 140, 375, 100}));
}

TEST(ScrollView, DragScrollsWithinBoundsAndTakesTheTouchFromAButton) {
    VirtualTime time;
    Window window;
    auto scroll = View::make<ScrollView>(Rect{0, 0, 375, 400});
    scroll->setContentSize({375, 1000});
    window.rootView()->addSubview(scroll);
    auto button = View::make<Button>(Rect{100, 100, 100, 50});
    scroll->addSubview(button);
    std::vector<ControlEvent> events;
    const auto listener = std::make_shared<int>();
    button->addTarget(listener, "record", ControlEvents::allTouchEvents(),
                      [&](int&, Control&, ControlEvent e) { events.push_back(e); });

    window.drag({150, 125}, {150, 25});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
    // Moving 100 points turns the touch into a scroll, so the button gets a cancel instead of a
    // lift.
    EXPECT_EQ(events, (std::vector<ControlEvent>{ControlEvent::TouchDown, ControlEvent::TouchCancel}));
    window.drag({150, 300}, {150, -2000});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 600}));  // 1000 − 400
    window.drag({150, 10}, {150, 3000});
    // Dragging down past the top clamps the offset at 0.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    events.clear();
    window.drag({150, 125}, {155, 128});  // small moves stay with the button
    EXPECT_EQ(events.back(), ControlEvent::TouchUpInside);
}

// A page of 400 points over 1000 of content, inside a second scroll view
// that pans sideways, with a non-scrolling panel on top of its lower half.
struct Scrolling {
    VirtualTime time;
    Window window;
    std::shared_ptr<ScrollView> sideways = View::make<ScrollView>(Rect{0, 0, 375, 812});
    std::shared_ptr<ScrollView> scroll = View::make<ScrollView>(Rect{0, 0, 375, 400});
    // The panel is added to the root after sideways, so it lies in front of sideways from y 400
    // down, below the vertical page.
    std::shared_ptr<View> panel = View::make(Rect{0, 400, 375, 412});

    Scrolling() {
        sideways->setContentSize({750, 812});
        scroll->setContentSize({375, 1000});
        window.rootView()->addSubview(sideways);
        sideways->addSubview(scroll);
        window.rootView()->addSubview(panel);
    }
    // Vertical offset of the inner page, which most checks read.
    double y() const { return scroll->contentOffset().y; }
};

TEST(ScrollView, WheelTurnsTheScrollViewUnderThePointerWithinItsBounds) {
    Scrolling s;
    struct Case {
        const char* name;
        Point at;
        double stepsX, stepsY;
        double y, sidewaysX;
    };
    // Each notch is 40 points and negative steps scroll down. The cases run in order, each
    // starting where the last one left off. Sideways steps skip the inner page, whose content is
    // no wider than it, and go to the outer view: −1 notch gives x 40.
    const std::vector<Case> cases{
        {"two notches down", {100, 100}, 0, -2, 80, 0},
        {"a touchpad's fractions follow at once", {100, 100}, 0, -0.25, 90, 0},
        {"up past the top stops at the top", {100, 100}, 0, 5, 0, 0},
        {"sideways goes to the outer view that pans so", {100, 100}, -1, 0, 0, 40},
        {"over the panel nothing vertical scrolls", {100, 600}, 0, -3, 0, 40},
        {"a wheel outside every view does nothing", {500, 900}, 0, -3, 0, 40},
        {"down past the end stops at the end", {100, 100}, 0, -100, 600, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.window.scrollWheel(c.at, c.stepsX, c.stepsY);
        EXPECT_EQ(s.y(), c.y);
        EXPECT_EQ(s.sideways->contentOffset().x, c.sidewaysX);
    }
    // Whole notches glide; a touchpad's fractions show at once.
    s.scroll->setContentOffset({0, 300});
    s.window.scrollWheel({100, 100}, 0, 1);
    // The model offset jumps to 260 at once, while the presentation stays at 300 and glides there.
    EXPECT_EQ(s.y(), 260);
    EXPECT_EQ(s.scroll->presentation().boundsOrigin.y, 300);
    s.time.loop().advance(0.5);
    EXPECT_EQ(s.scroll->presentation().boundsOrigin.y, 260);
    s.window.scrollWheel({100, 100}, 0, 0.5);
    // Half a step is 20 points and shows at once, from 260 to 240.
    EXPECT_EQ(s.scroll->presentation().boundsOrigin.y, 240);
}

TEST(ScrollView, WheelGoesWhereTouchesGoAndBurstsAddUp) {
    Scrolling s;
    // scrollWheel returns whether some view took the event.
    EXPECT_TRUE(s.window.scrollWheel({100, 100}, 0, -1));
    EXPECT_EQ(s.y(), 40);
    for (auto off : std::vector<std::function<void(bool)>>{
             [&](bool off) { s.scroll->setScrollEnabled(!off); }, [&](bool off) { s.scroll->setHidden(off); },
             [&](bool off) { s.scroll->setUserInteractionEnabled(!off); }}) {
        off(true);
        // With the page turned off in each of three ways, no view under the pointer takes a
        // vertical step, so the call returns false and the offset stays.
        EXPECT_FALSE(s.window.scrollWheel({100, 100}, 0, -1));
        off(false);
    }
    EXPECT_EQ(s.y(), 40);

    // A burst of a thousand events, notches and fractions, down and up:
    // every step counts from where the earlier ones lead, within bounds.
    double expected = s.y();
    for (int i = 0; i < 1000; ++i) {
        // A notch up, then two half steps down, repeating with i % 3; from event 500 on, the signs
        // flip.
        const double steps = (i % 3 == 0 ? 1 : -0.5) * (i < 500 ? 1 : -1);
        s.window.scrollWheel({100, 100}, 0, steps);
        // Each expected offset builds on the previous one and is clamped to the page's range of 0
        // to 600.
        expected = std::clamp(expected - steps * ScrollView::kWheelStep, 0.0, 600.0);
        ASSERT_EQ(s.y(), expected) << "event " << i;
    }
    s.time.loop().advance(1);
    // A second later every glide has ended and the shown offset matches the model.
    EXPECT_TRUE(s.scroll->animations().empty());
    EXPECT_EQ(s.scroll->presentation().boundsOrigin.y, expected);
    // A NaN step is refused and moves nothing.
    EXPECT_FALSE(s.window.scrollWheel({100, 100}, 0, std::nan("")));
    EXPECT_EQ(s.y(), expected);
}

TEST(ScrollView, PageKeysMoveTheViewUnderThePointerElseTheOneInFront) {
    Scrolling s;
    using Key = Window::ScrollKey;
    struct Case {
        Key key;
        std::optional<Point> pointer;
        double y;
    };
    // A page is the 400-point height less 40, which is 360. From 360 the next page clamps at 600,
    // and paging up from 600 gives 240.
    const std::vector<Case> cases{
        {Key::PageDown, Point{100, 100}, 360},  // a page keeps 40 points of the last in view
        {Key::PageDown, std::nullopt, 600},     // no pointer: the frontmost view that scrolls
        {Key::PageDown, Point{100, 100}, 600},
        {Key::PageUp, Point{100, 100}, 240},
        {Key::Home, std::nullopt, 0},
        {Key::End, Point{100, 100}, 600},
        {Key::Home, Point{100, 600}, 0},  // over the panel: the frontmost one
    };
    for (const auto& c : cases) {
        s.window.scrollKey(c.key, c.pointer);
        EXPECT_EQ(s.y(), c.y);
    }
    s.scroll->setHidden(true);  // only the sideways view is left, which does not scroll vertically
    // scrollKey returns false when no view can take the key.
    EXPECT_FALSE(s.window.scrollKey(Key::End, std::nullopt));
}

TEST(ScrollView, PageKeysPreferTheScrollViewAroundTheKeyboardFocus) {
    Scrolling s;
    using Key = Window::ScrollKey;
    // Inside the panel, this view lies in front of the page and under pointer y 600. Its range
    // ends at 2000 − 412 = 1588.
    auto other = View::make<ScrollView>(Rect{0, 0, 375, 412});
    other->setContentSize({375, 2000});
    s.panel->addSubview(other);  // in front of the first one, under the pointer below
    auto button = View::make<Button>(Rect{10, 10, 100, 48});
    s.scroll->addSubview(button);

    s.window.scrollKey(Key::End, Point{100, 600});  // no focus: the view under the pointer
    EXPECT_EQ(other->contentOffset().y, 1588);
    EXPECT_EQ(s.y(), 0);

    // Once a button inside the page has focus, keys go to that page whatever the pointer is over.
    ASSERT_TRUE(s.window.keyboardFocus().setFocused(button));
    s.window.scrollKey(Key::End, Point{100, 600});  // the focus's view, wherever the pointer is
    EXPECT_EQ(s.y(), 600);
    s.window.scrollKey(Key::Home, std::nullopt);
    EXPECT_EQ(s.y(), 0);
    // The other view got no keys after focus was set.
    EXPECT_EQ(other->contentOffset().y, 1588);
}

TEST(Slider, FingerSetsTheValueWithinTheRange) {
    VirtualTime time;
    Window window;
    // The slider spans x 100 to 300 and its value runs from 0 to 1, so x − 100 divided by 200
    // gives the value.
    auto slider = View::make<Slider>(Rect{100, 100, 200, 30});
    window.rootView()->addSubview(slider);
    std::vector<float> values;
    const auto listener = std::make_shared<int>();
    slider->addTarget(listener, "record", ControlEvent::ValueChanged,
                      [&](int&, Control& c) { values.push_back(static_cast<Slider&>(c).value()); });
    window.drag({150, 110}, {400, 110}, 2);
    // 150 is a quarter, 275 seven eighths; beyond the end clamps, and the
    // lift at the same place sends nothing more.
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.875f, 1.0f}));
    slider->setValue(7);
    // A value past the range clamps to its end.
    EXPECT_EQ(slider->value(), 1.0f);
    slider->setValue(std::nanf(""));
    // NaN is refused, leaving the earlier value.
    EXPECT_EQ(slider->value(), 1.0f);
}

// A controller that logs each lifecycle call under its name. log_ is a reference to the test's
// vector, so that vector must outlive the recorder.
class Recorder : public ViewController {
public:
    explicit Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

protected:
    void viewDidLoad() override { log_.push_back(name_ + " load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(ViewController, LoadAppearEmbedPresentAndDismiss) {
    VirtualTime time;
    Window window;
    std::vector<std::string> log;
    auto main = std::make_shared<Recorder>("main", log);
    auto sheet = std::make_shared<Recorder>("sheet", log);
    auto popup = std::make_shared<Recorder>("popup", log);
    window.setRootViewController(main);
    auto container = View::make(Rect{0, 100, 375, 300});
    main->view()->addSubview(container);
    main->embed(sheet, container);
    window.layoutIfNeeded();
    // Embedding makes main the sheet's parent and sizes the sheet's view to fill container.
    EXPECT_EQ(sheet->parent(), main);
    EXPECT_EQ(sheet->view()->frame(), (Rect{0, 0, 375, 300}));
    // main loads and appears when it becomes the root, and sheet follows when it is embedded.
    EXPECT_EQ(log, (std::vector<std::string>{"main load", "main willAppear", "main didAppear", "sheet load",
                                             "sheet willAppear", "sheet didAppear"}));

    log.clear();
    bool presented = false;
    main->present(popup, true, [&] { presented = true; });
    EXPECT_EQ(popup->presentingViewController(), main);
    // The presented view is hit first, even at a point over main's own views.
    EXPECT_EQ(window.rootView()->hitTest({10, 10}), popup->view());  // over everything
    time.loop().advance(0.3);
    EXPECT_TRUE(presented);
    // Ignored while popup is up: no "second load" shows in the log.
    main->present(std::make_shared<Recorder>("second", log), false);  // one at a time
    bool dismissed = false;
    popup->dismiss(false, [&] { dismissed = true; });
    time.loop().runUntilIdle();
    EXPECT_TRUE(dismissed);
    // Dismissing clears main's presented controller and takes popup's view out of the tree; main
    // logs no appear calls of its own.
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_EQ(popup->view()->superview(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"popup load", "popup willAppear", "popup didAppear", "popup willDisappear",
                                             "popup didDisappear"}));
}

TEST(Accessibility, ScreenReaderIsASettingAndPostsAreRecorded) {
    IsolatedSettings settings;
    Accessibility::clearPosted();
    EXPECT_FALSE(Accessibility::isVoiceOverRunning());
    Accessibility::setVoiceOverRunning(true);
    // The screen reader's state belongs to the process: off again for the next test.
    struct Off { ~Off() { Accessibility::setVoiceOverRunning(false); } } off;
    EXPECT_TRUE(Accessibility::isVoiceOverRunning());
    std::vector<std::string> heard;
    // The listener hears each post as it is made. A LayoutChanged post carries no text, so it
    // arrives as an empty string.
    Accessibility::setListener([&](const AccessibilityPost& p) { heard.push_back(p.text); });
    auto button = View::make<Button>();
    Accessibility::post(AccessibilityNotification::LayoutChanged, button);
    Accessibility::announce("Welcome");
    Accessibility::setListener(nullptr);
    // posted() keeps both records even after the listener is gone.
    const auto posts = Accessibility::posted();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].kind, AccessibilityNotification::LayoutChanged);
    EXPECT_EQ(posts[0].element.lock(), button);
    EXPECT_EQ(heard, (std::vector<std::string>{"", "Welcome"}));
    // Cleared again so the process-wide record does not reach later tests.
    Accessibility::clearPosted();
}

}  // namespace
