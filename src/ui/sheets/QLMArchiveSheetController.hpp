#pragma once
// The archive: the conversation so far as a table of rows read from the
// game flow (the character's messages as bubbles, the player's answers,
// pictures with their captions, separators between sessions). The rows
// are asked of the data source whenever the table reloads (it asks for their
// number first) and kept until the next reload, so that measuring and
// drawing the rows read them once, not once per row. It scrolls to the end when it is shown after the story has moved on, and
// otherwise keeps the reader's place.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.hpp"
#include "story/engine/TWNArchiveContent.hpp"
#include "ui/controls/QLMArchiveTableViewCell.hpp"
#include "ui/sheets/QLMSheet.hpp"

class QLMArchiveSheetController : public QLMSheet,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    /// The table, for tests and tools to look at; the sheet keeps it and is
    /// its data source and delegate. None until the view has loaded.
    const std::shared_ptr<platform::TableView>& table() const { return tableView; }
    /// The data source's passage when the sheet was last shown.
    const std::string& shownPassageKey() const { return passageKey; }

    Identifier identifier() const override { return Identifier::Archive; }
    /// Reloads the table; after the story moved on, scrolls to the end now
    /// and once more 0.5 s later (when the rows have settled).
    void show(bool animated) override;

    /// None while the sheet's view is hidden; the single row `none`
    /// without a data source.
    std::vector<TWNArchiveContent> rows() const;
    void scrollToBottom(bool animated);
    std::shared_ptr<platform::TableViewCell> configuredCell(platform::TableView& table, platform::IndexPath indexPath);

    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& table, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override {}

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::string currentPassageKey() const;
    /// The sheet is its data source and delegate.
    std::shared_ptr<platform::TableView> tableView;
    /// The data source's passage when the sheet was last shown.
    std::string passageKey;
    /// A cell kept out of the table, configured per row to measure it.
    std::shared_ptr<QLMArchiveTableViewCell> sizingCell_;
    /// The rows as the table last counted them.
    std::vector<TWNArchiveContent> tableRows_;
};
