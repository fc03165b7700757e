#pragma once
// The credits: twelve headings over the names of the people behind the
// game, and four buttons, one writing to support and three opening web
// sites. The buttons go to the main screen as commands, which composes the
// mail or opens the address.

#include <array>
#include <memory>
#include <vector>

#include "platform/ui/Label.hpp"
#include "platform/ui/StackView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetServices.hpp"

class QLMCreditsSheetController : public QLMSheet {
public:
    /// The credited parties: the support address, and each person's or the
    /// maker's name with the web address (without a scheme) it opens.
    static constexpr const char* supportAddress = "support@quillmere.example";
    struct Credit {
        const char* name;
        const char* address;
    };
    static constexpr std::array<Credit, 3> siteCredits{{
        {"Ormund Hale", "ormund.quillmere.example"},
        {"Tessaly Brooke", "tessaly.quillmere.example"},
        {"Brackenfold Studio", "www.quillmere.example"},
    }};

    explicit QLMCreditsSheetController(QLMCreditsServices services);

    /// The controls, for tests and tools to find and look at; the sheet
    /// keeps them. Empty until the view has loaded.
    struct Controls {
        /// The twelve headings, top to bottom.
        std::vector<std::shared_ptr<platform::Label>> headings;
        /// Support, then the three sites in the order of siteCredits.
        std::vector<std::shared_ptr<QLMInterfaceButtonView>> buttons;
        /// The column of headings, names and buttons.
        std::shared_ptr<platform::StackView> stackView;
    };
    Controls controls() const;

    void setupSheet() override;
    void show(bool animated) override;
    void hide(bool animated) override;

    virtual void showContent(bool visible);
    virtual void updateTexts();
    virtual void buttonPressed(platform::Control& sender);
    virtual void buttonDown(platform::Control& sender);
    virtual void buttonUp(platform::Control& sender);

protected:
    void loadView() override;

private:
    const QLMCreditsServices services_;
    std::shared_ptr<platform::Label> developedBy, publishedBy, additionalCodeAndSupport, translation,
        nativeLanguageRevision, music, storyAndArtDirection, storyAndCode, aBigThanksTo, allTesters, support, links;
    std::shared_ptr<QLMInterfaceButtonView> menuButtonSupport, menuButtonOrmund, menuButtonTessaly,
        menuButtonBrackenfold;
    const std::vector<QLMSheet::Command> buttonActions;
    std::vector<std::shared_ptr<QLMInterfaceButtonView>> buttons;
    std::shared_ptr<platform::StackView> stackView;
};
