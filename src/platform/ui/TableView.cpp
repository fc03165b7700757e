/*
 * Shows the rows of sections as cells inside a scroll view, creating cells only for rows in sight.
 * measure asks the data source and delegate for counts and heights, giving self-sizing rows the
 * estimated height. stackRows turns the heights into per-section row tops and the content size.
 * layoutSubviews measures when reloadData has marked the data stale, then fetches cells for rows
 * in sight and sizes each self-sizing row once. It gives cells of rows out of sight back to
 * per-identifier pools for dequeueReusableCell.
 */
#include "platform/ui/TableView.hpp"

#include <algorithm>

#include "platform/ui/GestureRecognizer.hpp"

namespace platform {

void TableViewCell::didCreate() {
    contentView_->setFrame(bounds());
    addSubview(contentView_);
}

void TableViewCell::layoutSubviews() {
    contentView_->setFrame(bounds());
    View::layoutSubviews();
}

void TableViewCell::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setNeedsDisplay();
}

double TableViewDelegate::heightForRow(TableView& table, IndexPath) { return table.rowHeight(); }

void TableView::didCreate() {
    ScrollView::didCreate();
    auto tap = std::make_shared<TapGestureRecognizer>();
    // The tap finds the row under the point and selects it; it does not cancel touches, so
    // controls inside cells still get them.
    tap->addTarget(std::static_pointer_cast<TableView>(shared_from_this()), "selectRow",
                   [](TableView& table, GestureRecognizer& r) {
                       if (auto row = table.indexPathForRow(r.locationIn(table))) table.selectRow(*row);
                   });
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void TableView::setRowHeight(double height) {
    // The automatic marker is kept as it is; any other height is at least zero.
    rowHeight_ = height == kAutomaticDimension ? height : std::max(0.0, height);
    reloadData();
}

void TableView::setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = std::max(0.0, height);
    reloadData();
}

void TableView::registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    // A reused cell comes back unselected and prepared; with no pooled cell the registered factory
    // makes one, or the result is null.
    auto& pool = pool_[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->setSelected(false);
        cell->prepareForReuse();
        return cell;
    }
    const auto it = factories_.find(identifier);
    return it == factories_.end() || !it->second ? nullptr : it->second();
}

void TableView::recycle(IndexPath indexPath) {
    const auto it = visible_.find(indexPath);
    if (it == visible_.end()) return;
    auto cell = it->second;
    visible_.erase(it);
    cell->removeFromSuperview();
    // Cells with an empty identifier are dropped rather than pooled.
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::reloadData() {
    while (!visible_.empty()) recycle(visible_.begin()->first);
    // Measuring waits for the next layout, so several changes cost one pass.
    loaded_ = false;
    setNeedsLayout();
}

void TableView::measure() {
    loaded_ = true;
    heights_.clear();
    unsized_.clear();
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    const int sectionCount = source ? std::max(0, source->numberOfSections(*this)) : 0;
    for (int s = 0; s < sectionCount; ++s) {
        // Negative counts from the data source count as zero.
        const int rows = std::max(0, source->numberOfRows(*this, s));
        auto& heights = heights_.emplace_back();
        heights.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            double h = delegate ? delegate->heightForRow(*this, {s, r}) : rowHeight_;
            if (h == kAutomaticDimension) {
                h = estimatedRowHeight_;
                // Rows of automatic height start at the estimate and are sized when first shown.
                unsized_.insert({s, r});
            }
            heights.push_back(std::max(0.0, h));
        }
    }
    stackRows();
}

void TableView::stackRows() {
    sections_.clear();
    sectionTops_.clear();
    double y = 0;
    for (const auto& heights : heights_) {
        sectionTops_.push_back(y);
        std::vector<double> tops;
        // Each section keeps one entry more than it has rows, the bottom of its last row: heights
        // 20 and 30 from y 0 give tops 0, 20 and 50.
        tops.reserve(heights.size() + 1);
        for (double h : heights) {
            tops.push_back(y);
            y += h;
        }
        tops.push_back(y);
        sections_.push_back(std::move(tops));
    }
    setContentSize({bounds().width(), y});
}

bool TableView::sizeRow(IndexPath p, TableViewCell& cell) {
    // A row is measured only once, while it is still in the unsized set.
    if (!unsized_.erase(p)) return false;
    // Rows are measured at the table's width with an effectively unbounded height.
    const double height = std::max(0.0, cell.sizeThatFits({bounds().width(), 1e9}).height);
    double& stored = heights_[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.row)];
    if (height == stored) return false;
    stored = height;
    stackRows();
    return true;
}

int TableView::numberOfRows(int section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].size()) - 1;
}

Rect TableView::rectForRow(IndexPath p) const {
    if (p.row < 0 || p.row >= numberOfRows(p.section)) return {};
    const auto& tops = sections_[static_cast<std::size_t>(p.section)];
    const double top = tops[static_cast<std::size_t>(p.row)];
    return {0, top, bounds().width(), tops[static_cast<std::size_t>(p.row) + 1] - top};
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) const {
    for (int s = 0; s < numberOfSections(); ++s) {
        const auto& tops = sections_[static_cast<std::size_t>(s)];
        if (tops.size() < 2 || point.y < tops.front() || point.y >= tops.back()) continue;
        const auto it = std::upper_bound(tops.begin(), tops.end(), point.y);
        // upper_bound finds the first top greater than y: y 25 in tops 0, 20, 50 points at 50,
        // index 2, so row 1; rows of zero height are passed over.
        return IndexPath{s, static_cast<int>(it - tops.begin()) - 1};
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const {
    const auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

void TableView::scrollToRow(IndexPath indexPath, bool animated) {
    layoutIfNeeded();
    const Rect row = rectForRow(indexPath);
    // A path with no row gives an empty rect, so this scrolls as for y 0, within the limits.
    const double y = std::clamp(row.minY(), minimumOffset().y, maximumOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

void TableView::selectRow(IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) return;
    // Only visible cells get the selected state; cells dequeued later come back unselected.
    for (const auto& [path, cell] : visible_) cell->setSelected(path == indexPath);
    if (auto delegate = delegate_.lock()) delegate->didSelectRow(*this, indexPath);
}

void TableView::layoutSubviews() {
    if (!loaded_) measure();
    const double top = contentOffset().y, bottom = top + bounds().height();
    // Rows out of sight (or of no height) give their cells back.
    auto recycleHidden = [&] {
        std::vector<IndexPath> gone;
        for (const auto& [path, cell] : visible_) {
            const Rect r = rectForRow(path);
            if (r.maxY() <= top || r.minY() >= bottom || r.height() <= 0) gone.push_back(path);
        }
        for (const auto& path : gone) recycle(path);
    };
    recycleHidden();
    auto source = dataSource_.lock();
    if (!source) return;
    // A self-sizing row that turns out taller or shorter moves the rows
    // below it: place them again (each row is sized once).
    for (bool again = true; again;) {
        again = false;
        for (int s = 0; s < numberOfSections() && !again; ++s) {
            const auto& tops = sections_[static_cast<std::size_t>(s)];
            const int rows = numberOfRows(s);
            // The first row whose bottom is below the top edge.
            int r = static_cast<int>(std::upper_bound(tops.begin() + 1, tops.end(), top) - (tops.begin() + 1));
            for (; r < rows && tops[static_cast<std::size_t>(r)] < bottom; ++r) {
                const IndexPath path{s, r};
                // Rows of no height get no cell unless still unsized, since sizing may give them
                // height.
                if (rectForRow(path).height() <= 0 && !unsized_.count(path)) continue;
                auto cell = cellForRow(path);
                if (!cell) {
                    cell = source->cellForRow(*this, path);
                    if (!cell) continue;
                    visible_[path] = cell;
                    // New cells go to the back of the subviews.
                    insertSubview(cell, 0);
                    // Until the row is placed, the cell sits at the origin with the table's width
                    // and the row's current height.
                    cell->setFrame({0, 0, bounds().width(), rectForRow(path).height()});
                    if (sizeRow(path, *cell)) {
                        // stackRows has rebuilt sections_, so tops no longer holds current data;
                        // leaving both loops restarts from the new tops. Each restart sizes one
                        // more row, so the passes end.
                        again = true;
                        break;
                    }
                }
                const Rect frame = rectForRow(path);
                if (frame.height() <= 0) {
                    // A row that sized to zero height gives its new cell back.
                    recycle(path);
                    continue;
                }
                cell->setFrame(frame);
            }
        }
    }
    // Rows the new heights pushed out of sight give their cells back.
    recycleHidden();
}

}  // namespace platform
