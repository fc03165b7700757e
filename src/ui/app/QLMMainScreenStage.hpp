#pragma once
// The main screen's stage: the views the screen is made of (one container
// per sheet with its presentation constraint, the dimming layers, the
// scroll shadows, the title bar and the menu button) and the sheets in
// them. It shows, hides and fades the sheets and those views; what is shown
// when is the screen's decision.
//
// Each sheet's container has a presentation constraint: at priority 888 it
// holds the sheet below the screen, at priority 1 it yields to the shown
// position.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/TimerSet.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "ui/sheets/QLMSheet.hpp"

class QLMDesktopServices;
class QLMSheetDelegate;
class UserActionDataSource;

class QLMMainScreenStage {
public:
    using Identifier = QLMSheet::Identifier;
    using SheetFactory = std::function<std::shared_ptr<QLMSheet>()>;
    using Sheets = std::map<std::string, std::shared_ptr<QLMSheet>>;

    static constexpr double screenChangeAnimationDuration = 0.3;
    static constexpr float shownPriority = 1.0f;
    static constexpr float hiddenPriority = 888.0f;

    /// The views a test or the keyboard may look at; the stage keeps them.
    enum class Part { MenuButton, TitleLine, TitleLabel, SpeedModeLabel, FadeView, PopupFadeView };

    QLMMainScreenStage(std::map<Identifier, SheetFactory> factories, std::shared_ptr<QLMDesktopServices> services);
    ~QLMMainScreenStage();
    QLMMainScreenStage(const QLMMainScreenStage&) = delete;
    QLMMainScreenStage& operator=(const QLMMainScreenStage&) = delete;

    /// Builds the sheets' containers, the title bar and the menu button into
    /// `root`; buildUpper adds the popup layers over whatever the screen
    /// adds in between, and makes the sheets. `chatTakesPart` says whether
    /// a shown chat becomes the active sheet; `popupShown` whether a popup
    /// is displayed (a popup's dimming then stays after a fade-out).
    void buildLower(const std::shared_ptr<platform::View>& root, std::function<bool()> chatTakesPart,
                    std::function<bool()> popupShown);
    void buildUpper(const std::shared_ptr<platform::View>& root);

    std::shared_ptr<platform::View> view(Part part) const;
    const std::shared_ptr<platform::Button>& menuButton() const { return menuButton_; }

    std::shared_ptr<QLMSheet> sheet(Identifier identifier) const;
    /// The sheet whose raw name matches, ignoring case.
    std::shared_ptr<QLMSheet> sheet(const std::string& name) const;
    const Sheets& sheets() const { return sheets_; }
    /// The container view a sheet is embedded in.
    std::shared_ptr<platform::View> container(Identifier identifier) const;

    void connect(const std::shared_ptr<QLMSheetDelegate>& delegate,
                 const std::shared_ptr<UserActionDataSource>& dataSource);
    void disconnect();
    /// Every shown sheet catches up with the game flow (QLMSheet::catchUp).
    void catchUp();

    void setSheet(Identifier identifier, bool visible, bool animated, std::function<void()> completion = {});
    void fadeSheet(const std::shared_ptr<QLMSheet>& sheet, bool visible, std::function<void()> completion,
                   double duration);
    void animateConstraints(const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints, bool active,
                            std::function<void()> completion, double duration);
    /// The title bar's place: in view (true) or lifted away.
    void setTitleBarPlaced(bool placed, bool animated);
    void setTitleVisible(bool visible, bool animated);
    void setFadeViewVisible(bool visible, bool animated, double delay);
    void setPopupFadeViewVisible(bool visible, bool animated, double delay);
    void setScrollShadowsVisible(bool visible, bool animated);
    void setSpeedModeShown(bool shown);

private:
    std::shared_ptr<platform::LayoutConstraint> addContainer(const std::shared_ptr<platform::View>& root,
                                                             Identifier identifier, double top, double height);
    void fadeOut(const std::shared_ptr<platform::View>& view, bool popup, bool animated, double delay, bool visible);

    std::map<Identifier, SheetFactory> factories_;
    std::shared_ptr<QLMDesktopServices> services_;
    std::function<bool()> chatTakesPart_;
    std::function<bool()> popupShown_;
    std::weak_ptr<platform::View> root_;
    Sheets sheets_;
    std::map<Identifier, std::shared_ptr<platform::View>> containers_;
    std::map<std::string, std::shared_ptr<platform::LayoutConstraint>> presentation_;
    std::shared_ptr<platform::LayoutConstraint> frameBottomConstraint_;
    std::shared_ptr<platform::Button> menuButton_;
    std::shared_ptr<platform::ImageView> titleLine_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> speedModeLabel_;
    std::shared_ptr<platform::View> fadeView_;
    std::shared_ptr<platform::View> popupFadeView_;
    std::shared_ptr<platform::ImageView> scrollShadowTop_;
    std::shared_ptr<platform::ImageView> scrollShadowBottom_;
    platform::TimerSet timers_;
};
