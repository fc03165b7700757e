/*
 * A button keeps per-state tables of titles, title colours, images and background images. It shows
 * the entry for the control's current state in a title label and an image view that it owns. Every
 * setter and every state change runs refresh, which adds the two subviews on its first run, then
 * updates text, colour, image and visibility and asks for display and layout. layoutSubviews
 * centres the image and the title side by side in the bounds, and intrinsicContentSize gives that
 * row's size, widened to the background image.
 */
#include "platform/ui/Button.hpp"

namespace platform {

Button::Button() : Button(Rect{}) {}

Button::Button(Rect frame) : Control(frame) {
    // The button is the accessibility element and its label is not, so the title is not read
    // twice.
    setIsAccessibilityElement(true);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setIsAccessibilityElement(false);
    // The subviews take no touches, so touches reach the button's own tracking.
    titleLabel_->setUserInteractionEnabled(false);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setUserInteractionEnabled(false);
}

template <class T>
std::optional<T> Button::lookup(const std::map<ControlState, T>& table, ControlState state) {
    // The state's own entry, else Normal's, else nothing; e.g. with only a Normal title "OK",
    // Highlighted shows "OK".
    if (auto it = table.find(state); it != table.end()) return it->second;
    if (auto it = table.find(ControlState::Normal); it != table.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    // nullopt removes the entry, so that state falls back to Normal's.
    if (title) titles_[state] = std::move(*title);
    else titles_.erase(state);
    refresh();
}

std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }
std::optional<std::string> Button::currentTitle() const { return title(this->state()); }

void Button::setTitleColor(Color color, ControlState state) {
    titleColors_[state] = color;
    refresh();
}

void Button::setImage(std::optional<Image> image, ControlState state) {
    if (image) images_[state] = std::move(*image);
    else images_.erase(state);
    refresh();
}

std::optional<Image> Button::image(ControlState state) const { return lookup(images_, state); }
std::optional<Image> Button::currentImage() const { return image(state()); }

void Button::setBackgroundImage(std::optional<Image> image, ControlState state) {
    if (image) backgrounds_[state] = std::move(*image);
    else backgrounds_.erase(state);
    refresh();
}

std::optional<Image> Button::backgroundImage(ControlState state) const { return lookup(backgrounds_, state); }
std::optional<Image> Button::currentBackgroundImage() const { return backgroundImage(state()); }

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
    if (adjusts == adjustsImageWhenHighlighted_) return;
    adjustsImageWhenHighlighted_ = adjusts;
    setNeedsDisplay();
}

void Button::stateChanged() { refresh(); }

void Button::refresh() {
    // built_ makes the subviews be added once, on whichever of didCreate, a setter or
    // layoutSubviews runs refresh first.
    if (!built_) {
        built_ = true;
        addSubview(imageView_);
        addSubview(titleLabel_);
    }
    const auto title = currentTitle();
    titleLabel_->setText(title.value_or(""));
    // Hidden only when neither the state nor Normal has a title; an empty title string still
    // counts as a title.
    titleLabel_->setHidden(!title);
    // The colour is applied only when found, so with neither entry the label keeps the last colour
    // it was given.
    if (auto color = lookup(titleColors_, state())) titleLabel_->setTextColor(*color);
    const auto image = currentImage();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    setNeedsDisplay();
    setNeedsLayout();
}

Size Button::intrinsicContentSize() const {
    // Image and title sit in one row: widths add, heights take the larger, and a background image
    // widens both. E.g. a 20×20 image and a 40×17 title give 60×20; an 80×30 background gives
    // 80×30.
    const Size text = titleLabel_->intrinsicContentSize();
    Size size{0, 0};
    if (auto image = currentImage()) size = image->size;
    if (!titleLabel_->text().empty()) {
        size.width += text.width;
        size.height = std::max(size.height, text.height);
    }
    if (auto background = currentBackgroundImage()) {
        size.width = std::max(size.width, background->size.width);
        size.height = std::max(size.height, background->size.height);
    }
    return size;
}

void Button::layoutSubviews() {
    if (!built_) refresh();
    Control::layoutSubviews();
    const Rect b = bounds();
    const Size text = titleLabel_->intrinsicContentSize();
    const auto current = currentImage();
    const Size image = current ? current->size : Size{};
    const double total = image.width + text.width;
    // Centres the whole row; e.g. a bounds width of 100 and a row of 60 place the image at 20 and
    // the title at 40. A row wider than the bounds overflows equally on both sides.
    double x = b.minX() + (b.width() - total) / 2;
    // Image and title are each centred vertically on their own height.
    imageView_->setFrame({x, b.minY() + (b.height() - image.height) / 2, image.width, image.height});
    x += image.width;
    titleLabel_->setFrame({x, b.minY() + (b.height() - text.height) / 2, text.width, text.height});
}

}  // namespace platform
