#pragma once
// A button: a control with a title, an image and a background image per
// state (the normal state's stands in for a state that has none), a title
// label and an image view that show the current ones.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"

namespace platform {

class Button : public Control {
public:
    Button();
    explicit Button(Rect frame);

    void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
    std::optional<std::string> title(ControlState state) const;
    /// The title shown now.
    std::optional<std::string> currentTitle() const;
    void setTitleColor(Color color, ControlState state = ControlState::Normal);
    void setImage(std::optional<Image> image, ControlState state = ControlState::Normal);
    std::optional<Image> image(ControlState state) const;
    std::optional<Image> currentImage() const;
    void setBackgroundImage(std::optional<Image> image, ControlState state = ControlState::Normal);
    std::optional<Image> backgroundImage(ControlState state) const;
    std::optional<Image> currentBackgroundImage() const;
    /// Whether the images darken while the button is held (on by default).
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    void didCreate() override { refresh(); }
    void stateChanged() override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<ControlState, T>& table, ControlState state);
    void refresh();
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, Image> images_;
    std::map<ControlState, Image> backgrounds_;
    bool adjustsImageWhenHighlighted_ = true;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    bool built_ = false;
};

}  // namespace platform
