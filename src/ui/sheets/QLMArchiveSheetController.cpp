/*
 * Shows the archive's content as a table of rows whose height follows their content. loadView
 * builds the root view, the table, a spare cell used only to measure heights, and a layout
 * callback that keeps the table below the top bar. viewDidLoad makes the controller the table's
 * data source and delegate. numberOfRows refreshes tableRows_ from the data source, and cellForRow
 * and heightForRow read that copy, so the table must ask for the count first, as reloadData does.
 * show reloads and, when the passage has changed since the last show, scrolls to the bottom.
 */
#include "ui/sheets/QLMArchiveSheetController.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "game/UserActionDataSource.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/QLMSheetRootView.hpp"

namespace {

constexpr double kTableTop = 64;

/// Sets the cell up for the row; false for a row that shows nothing.
bool configure(QLMArchiveTableViewCell& cell, const TWNArchiveContent& row) {
    return std::visit(
        [&cell](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, TWNArchiveContent::Text>) cell.configureAsText(c.text);
            else if constexpr (std::is_same_v<T, TWNArchiveContent::LinkText>) cell.configureAsLinkText(c.text);
            else if constexpr (std::is_same_v<T, TWNArchiveContent::Image>) cell.configureAsImage(c.fileName, c.subtitle);
            else if constexpr (std::is_same_v<T, TWNArchiveContent::End>) cell.configureAsSeparator(true);
            else if constexpr (std::is_same_v<T, TWNArchiveContent::Start>) cell.configureAsSeparator(false);
            else return false;  // none
            return true;
        },
        row.value());
}

}  // namespace

void QLMArchiveSheetController::loadView() {
    auto root = platform::View::make<QLMSheetRootView>();
    root->setFrame({{0, 0}, look::phoneSize});
    tableView = platform::View::make<platform::TableView>();
    tableView->registerCell(QLMArchiveTableViewCell::reuseIdentifier,
                            [] { return platform::View::make<QLMArchiveTableViewCell>(); });
    root->addSubview(tableView);
    sizingCell_ = platform::View::make<QLMArchiveTableViewCell>();
    std::weak_ptr<QLMArchiveSheetController> weak =
        std::static_pointer_cast<QLMArchiveSheetController>(shared_from_this());
    // The controller is held weakly, so a layout after it is gone does nothing.
    root->onLayout = [weak](platform::View& view) {
        auto self = weak.lock();
        if (!self) return;
        // The rows start under the main screen's top bar.
        const auto size = view.bounds().size;
        // The height is clamped at 0. Example: a root 50 tall gives a table of height 0 at y 64.
        self->tableView->setFrame({{0, kTableTop}, {size.width, std::max(0.0, size.height - kTableTop)}});
    };
    setView(root);
}

void QLMArchiveSheetController::viewDidLoad() {
    QLMSheet::viewDidLoad();
    auto self = std::static_pointer_cast<QLMArchiveSheetController>(shared_from_this());
    tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView->setScrollIndicatorInsets({0, 0, 0, 10});
    // Each row is as tall as its content (heightForRow measures it).
    tableView->setEstimatedRowHeight(44);
}

std::vector<TWNArchiveContent> QLMArchiveSheetController::rows() const {
    // A hidden or unloaded sheet has no rows. const_cast lets this const method call view().
    if (!isViewLoaded() || const_cast<QLMArchiveSheetController*>(this)->view()->isHidden()) return {};
    if (auto source = dataSource()) return source->archiveContent();
    // Without a data source there is one none row, which shows as a hidden, zero-height row.
    return {TWNArchiveContent::none()};
}

std::string QLMArchiveSheetController::currentPassageKey() const {
    auto source = dataSource();
    return source ? source->currentPassageKey() : std::string();
}

// This is the only place the cached rows are refreshed.
int QLMArchiveSheetController::numberOfRows(platform::TableView&, int) {
    tableRows_ = rows();
    return static_cast<int>(tableRows_.size());
}

std::shared_ptr<platform::TableViewCell> QLMArchiveSheetController::cellForRow(platform::TableView& table,
                                                                             platform::IndexPath indexPath) {
    return configuredCell(table, indexPath);
}

std::shared_ptr<platform::TableViewCell> QLMArchiveSheetController::configuredCell(platform::TableView& table,
                                                                                 platform::IndexPath indexPath) {
    auto cell = table.dequeueReusableCell(QLMArchiveTableViewCell::reuseIdentifier);
    auto archiveCell = std::dynamic_pointer_cast<QLMArchiveTableViewCell>(cell);
    const auto& current = tableRows_;
    // An out-of-range row or a cell of another type is returned without being configured.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(current.size()) || !archiveCell) return cell;
    // Reused cells may have been hidden for a none row, so the cell is shown again before
    // configuring.
    archiveCell->setHidden(false);
    if (!configure(*archiveCell, current[static_cast<std::size_t>(indexPath.row)])) archiveCell->setHidden(true);
    return cell;
}

// Measures by configuring the spare cell the same way as the real one, at the table's width.
double QLMArchiveSheetController::heightForRow(platform::TableView& table, platform::IndexPath indexPath) {
    const auto& current = tableRows_;
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(current.size()) || !sizingCell_) return 0;
    if (!configure(*sizingCell_, current[static_cast<std::size_t>(indexPath.row)])) return 0;
    return sizingCell_->heightForWidth(table.bounds().size.width);
}

// Example: content 900 tall in a view 600 tall gives an offset of 300, and content 400 tall gives
// 0.
void QLMArchiveSheetController::scrollToBottom(bool animated) {
    const double y = tableView->contentSize().height - tableView->bounds().size.height;
    tableView->setContentOffset({0, std::max(0.0, y)}, animated);
}

void QLMArchiveSheetController::show(bool animated) {
    QLMSheet::show(animated);
    loadViewIfNeeded();
    tableView->reloadData();
    // Runs only when the passage differs from the one stored by the last show.
    if (currentPassageKey() != passageKey) {
        scrollToBottom(true);
        tableView->reloadData();
        // Also when hidden by then: a sheet shown again on the same
        // passage does not scroll by itself.
        later(0.5, Until::Gone, [this] { scrollToBottom(true); });
    }
    passageKey = currentPassageKey();
}
