#pragma once
// A table view: a scroll view of rows whose cells come from a data source.
// Cells are reused by identifier: a row that scrolls out of sight gives its
// cell back to the pool of its identifier, and dequeueReusableCell hands
// it out again (after prepareForReuse) before it makes a new one from the
// registered factory. Only the rows in sight have cells.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Label.hpp"
#include "platform/ui/ScrollView.hpp"

namespace platform {

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

class TableViewCell : public View {
public:
    explicit TableViewCell(std::string reuseIdentifier = {}) : reuseIdentifier_(std::move(reuseIdentifier)) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    /// Holds the cell's content, filling the cell.
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    /// Called before a reused cell is handed out again.
    virtual void prepareForReuse() {}
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

protected:
    void didCreate() override;
    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_ = View::make();
    bool selected_ = false;
};

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView& table, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    /// The row's height (the table's rowHeight unless overridden).
    virtual double heightForRow(TableView& table, IndexPath indexPath);
    virtual void didSelectRow(TableView&, IndexPath) {}
};

class TableView : public ScrollView {
public:
    /// A row height that the row's cell decides: its sizeThatFits for the
    /// table's width, asked when the row first comes into sight (until then
    /// the estimated height stands in).
    static constexpr double kAutomaticDimension = -1;

    TableView() = default;
    explicit TableView(Rect frame) : ScrollView(frame) {}

    /// Both are referred to weakly.
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate) { delegate_ = std::move(delegate); }
    double rowHeight() const { return rowHeight_; }
    /// A height of 0 or more, or kAutomaticDimension.
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);

    /// How cells of an identifier are made when the pool has none.
    void registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory);
    /// A pooled or new cell of the identifier; null for an unknown one.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    /// Asks the data source again for everything; the cells in sight go
    /// back to their pools first.
    void reloadData();
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRows(int section) const;
    /// The cell of a row in sight, or null.
    std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    Rect rectForRow(IndexPath indexPath) const;
    /// The row at a point in the table's content, if any.
    std::optional<IndexPath> indexPathForRow(Point point) const;
    void scrollToRow(IndexPath indexPath, bool animated);
    /// Selects the row as a tap would, telling the delegate.
    void selectRow(IndexPath indexPath);

    void layoutSubviews() override;

protected:
    void didCreate() override;

private:
    void recycle(IndexPath indexPath);
    void measure();
    void stackRows();
    /// Sizes a self-sizing row by its cell; true when its height changed.
    bool sizeRow(IndexPath indexPath, TableViewCell& cell);
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double estimatedRowHeight_ = 44;
    std::vector<std::vector<double>> heights_;
    std::set<IndexPath> unsized_;
    std::map<std::string, std::function<std::shared_ptr<TableViewCell>()>> factories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::vector<std::vector<double>> sections_;  // the top of every row, and the end, per section
    std::vector<double> sectionTops_;
    bool loaded_ = false;
};

}  // namespace platform
