// The archive: rows from the stored archive file through reused table
// cells, and where the table opens.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Files.hpp"
#include "ui/CodeEntryAndMenuBench.hpp"
#include "ui/sheets/QLMArchiveSheetController.hpp"

namespace {

class ArchiveSheetTest : public SheetBench {
protected:
    // The fixture archive file is copied into the documents directory before the flow is made and
    // the sheet is mounted, so the sheet reads these rows.
    ArchiveSheetTest() {
        const auto documents = platform::Files::documentsDirectory();
        std::filesystem::create_directories(documents);
        std::filesystem::copy_file(std::string(QLM_TEST_DATA_DIR) + "/ui/fixtures/storyArchive_EN",
                                   documents / "storyArchive_EN");
        // The flow starts at passage "Code" 1, whose stored archive yields the rows in allRows.
        flow = gameFlowAt(passageKey("Code", 1));
        sheet = std::make_shared<QLMArchiveSheetController>();
        sheet->setDataSource(flow);
        mount(sheet);
    }
    /// What a cell shows: "bubble:text", "answer:text", "new", "image:name:subtitle",
    /// "separator" or "separator+line"; "hidden" for a hidden cell.
    static std::string shows(const QLMArchiveTableViewCell& cell) {
        // The checks run in order: hidden first, then the image group, then the background image
        // names. A cell matching none of these counts as an answer and must be centred white text,
        // while a "messageBg" bubble must be left-aligned.
        if (cell.isHidden()) return "hidden";
        if (!cell.imageGroup->isHidden())
            return "image:" + cell.imageImage->imageName() + ":" + cell.messageLabel->text();
        if (cell.messageBg->imageName() == "textSeparator")
            return cell.line->isHidden() ? "separator" : "separator+line";
        if (cell.messageBg->imageName() == "chatNewMessageIcon") return "new";
        if (cell.messageBg->imageName() == "messageBg") {
            EXPECT_EQ(cell.messageLabel->textAlignment(), platform::TextAlignment::Left);
            return "bubble:" + cell.messageLabel->text();
        }
        EXPECT_EQ(cell.messageLabel->textAlignment(), platform::TextAlignment::Center);
        EXPECT_EQ(cell.messageLabel->textColor(), platform::Color::whiteColor());
        return "answer:" + cell.messageLabel->text();
    }
    /// The rows in sight, top to bottom.
    std::vector<std::string> visibleRows() {
        window.layoutIfNeeded();
        std::vector<std::string> rows;
        // Every row index is asked for; rows for which the table gives no archive cell are left
        // out, so the list holds only rows in sight.
        for (int row = 0; row < sheet->table()->numberOfRows(0); ++row)
            if (auto cell = std::dynamic_pointer_cast<QLMArchiveTableViewCell>(sheet->table()->cellForRow({0, row})))
                rows.push_back(shows(*cell));
        return rows;
    }
    double bottomOffset() const {
        // The largest scroll offset is the content height minus the visible height, and 0 when the
        // content fits. For example, content 500 high in bounds 214 high gives 286.
        return std::max(0.0, sheet->table()->contentSize().height - sheet->table()->bounds().size.height);
    }

    std::shared_ptr<QLMGameFlowController> flow;
    std::shared_ptr<QLMArchiveSheetController> sheet;
};

const std::vector<std::string> allRows = {
    "separator",
    "bubble:Hello? Is this thing on?",
    "bubble:I found this app on a phone that isn't mine. Nothing else works.",
    "answer:Who are you?",
    "bubble:Call me Mia. I'll explain when I can.",
    "image:photoStation:The station, this morning",
    "new",  // the wait the player sat out
    "bubble:Back again. Did you sleep?",
    "separator+line",
};

TEST_F(ArchiveSheetTest, RowsOfTheStoredArchiveBecomeCells) {
    sheet->show(false);
    EXPECT_EQ(sheet->table()->numberOfRows(0), static_cast<int>(allRows.size()));
    EXPECT_EQ(visibleRows(), allRows);
}

TEST_F(ArchiveSheetTest, CellsAreReusedAsTheTableScrolls) {
    // 64 points above the table plus 150 for the rows.
    sheet->view()->setFrame({{0, 0}, {375, 64 + 150}});  // room for two or three rows
    sheet->show(false);
    sheet->table()->setContentOffset({0, 0});
    std::set<const platform::TableViewCell*> cells;
    std::vector<std::string> seen;
    // Scrolls 20 points at a time down to the bottom, with the last step clamped to bottomOffset.
    // At each step every cell in sight must show its own row.
    for (double y = 0; y <= bottomOffset() + 1; y += 20) {
        sheet->table()->setContentOffset({0, std::min(y, bottomOffset())});
        sheet->table()->layoutIfNeeded();
        for (int row = 0; row < static_cast<int>(allRows.size()); ++row) {
            auto cell = std::dynamic_pointer_cast<QLMArchiveTableViewCell>(sheet->table()->cellForRow({0, row}));
            if (!cell) continue;
            cells.insert(cell.get());
            EXPECT_EQ(shows(*cell), allRows[static_cast<std::size_t>(row)]) << "row " << row << " at " << y;
        }
    }
    // Fewer distinct cells than rows means cells were reused for other rows.
    EXPECT_LT(cells.size(), allRows.size());
}

TEST_F(ArchiveSheetTest, OpensAtTheEndOnlyAfterTheStoryMovedOn) {
    sheet->view()->setFrame({{0, 0}, {375, 64 + 150}});
    window.layoutIfNeeded();
    sheet->show(true);
    EXPECT_GT(bottomOffset(), 0);
    // An animated show opens at the bottom straight away, and scrolls to the end again 0.6 s
    // later.
    EXPECT_DOUBLE_EQ(sheet->table()->contentOffset().y, bottomOffset());
    run(0.6);  // the second scroll to the end

    // The reader scrolls back; the same passage keeps the place.
    sheet->table()->setContentOffset({0, 0});
    run(1.0);
    EXPECT_DOUBLE_EQ(sheet->table()->contentOffset().y, 0);
    sheet->hide(true);
    sheet->show(true);
    run(1.0);
    EXPECT_DOUBLE_EQ(sheet->table()->contentOffset().y, 0);

    // The story moves on: to the end again, and once more half a second later.
    flow->setStory(flow->story()->switchToPassage(passageKey("Next", 1)));
    sheet->hide(true);
    sheet->show(true);
    EXPECT_DOUBLE_EQ(sheet->table()->contentOffset().y, bottomOffset());
    sheet->table()->setContentOffset({0, 0});
    run(0.6);
    EXPECT_DOUBLE_EQ(sheet->table()->contentOffset().y, bottomOffset());
    EXPECT_EQ(sheet->shownPassageKey(), passageKey("Next", 1));
}

// A hidden view has no rows. A sheet without a data source has one None row, its configured cell
// is hidden and it shows no passage key.
TEST_F(ArchiveSheetTest, NoRowsWhileHiddenAndOneHiddenRowWithoutAGame) {
    sheet->view()->setHidden(true);
    EXPECT_TRUE(sheet->rows().empty());
    sheet->view()->setHidden(false);

    auto alone = std::make_shared<QLMArchiveSheetController>();
    mount(alone);
    alone->show(false);
    ASSERT_EQ(alone->rows().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<TWNArchiveContent::None>(alone->rows()[0].value()));
    auto cell = alone->configuredCell(*alone->table(), {0, 0});
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isHidden());
    EXPECT_EQ(alone->shownPassageKey(), "");
}

}  // namespace
