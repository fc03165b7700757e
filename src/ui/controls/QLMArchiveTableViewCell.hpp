#pragma once
// One row of the message archive: an earlier message in a speech bubble,
// a separator between sessions, a centred answer or closing line, or a
// picture with its caption. The archive table takes it under the reuse
// identifier "customCell" and configures it for each row; since cells are
// reused for rows of other kinds, every configuration sets the views it
// needs (a picture row leaves the bubble and the label's colours as the
// previous row left them). The player's answers show as green bubbles with
// white text on the right, as in the chat.
//
// Build it with platform::View::make<QLMArchiveTableViewCell>(); its
// layout is built when it is created and every outlet is connected.

#include <memory>
#include <string>

#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/TableView.hpp"

class QLMArchiveTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "customCell";

    QLMArchiveTableViewCell() : TableViewCell(reuseIdentifier) {}

    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::ImageView> imageImage;
    std::shared_ptr<platform::ImageView> line;
    std::shared_ptr<platform::View> imageGroup;
    std::shared_ptr<platform::ImageView> messageBg;

    virtual void configureAsText(const std::string& text);
    virtual void configureAsSeparator(bool showsLine);
    virtual void configureAsLinkText(const std::string& text);
    virtual void configureAsImage(const std::string& fileName, const std::string& subtitle);

    /// The row's height for a width: the label's text (and the picture on a
    /// picture row) with the cell's margins.
    double heightForWidth(double width) const;

    void layoutSubviews() override;

protected:
    void didCreate() override;

private:
    /// The green answer bubble (a link row with text) or the plain look.
    void showAnswerLook(bool answer);
    static double answerTextWidth(double width);
    bool answerLook_ = false;
};
