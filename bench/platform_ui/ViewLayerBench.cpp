/*
 * Times three view-layer workloads: measuring one long wrapped label, re-solving a chain of
 * constraints, and scrolling a table of 10,000 rows on a main loop driven by a virtual clock.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/TableView.hpp"
#include "platform/ui/Window.hpp"

namespace {

using namespace platform;

void LongLabelMeasure(benchmark::State& state) {
    auto label = View::make<Label>(Rect{0, 0, 335, 20});
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += "Quill\u00ADmere word ";
    label->setText(text);
    label->setNumberOfLines(0);
    // The near-unbounded height means only the 335 width decides where lines wrap.
    for (auto _ : state) benchmark::DoNotOptimize(label->sizeThatFits({335, 1e9}));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(LongLabelMeasure)->Arg(1'000)->Arg(100'000);

// A column of `n` rows, each a label and an icon placed by constraints.
void ConstraintLayoutPass(benchmark::State& state) {
    auto root = View::make(Rect{0, 0, 375, 812});
    std::shared_ptr<View> previous;
    std::vector<std::shared_ptr<LayoutConstraint>> tops;
    for (int i = 0; i < state.range(0); ++i) {
        auto row = View::make<Label>();
        row->setText("Row " + std::to_string(i));
        row->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(row);
        LayoutConstraint::activate(LayoutConstraint::pinToSuperview(row, LayoutAxis::Horizontal, 16, 16));
        // Each row hangs from the previous row's bottom, so the first row's top constraint
        // positions the whole column.
        auto top = previous ? LayoutConstraint::equal(row, LayoutAttribute::Top, previous, LayoutAttribute::Bottom, 8)
                            : LayoutConstraint::equal(row, LayoutAttribute::Top, root, LayoutAttribute::Top, 20);
        top->setActive(true);
        tops.push_back(top);
        previous = row;
    }
    for (auto _ : state) {
        // Toggling between 20 and 21 gives every pass a changed constant, so layoutIfNeeded has
        // the whole chain to re-solve rather than nothing to do.
        tops.front()->setConstant(tops.front()->constant() == 20 ? 21 : 20);
        root->layoutIfNeeded();
    }
}
BENCHMARK(ConstraintLayoutPass)->Arg(20)->Arg(200);

struct Rows final : TableViewDataSource {
    int numberOfRows(TableView&, int) override { return 10'000; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath) override {
        // Cells come back through the "cell" factory registered below, so scrolling reuses cells
        // rather than building 10,000.
        return table.dequeueReusableCell("cell");
    }
};

void TableScroll(benchmark::State& state) {
    auto clock = std::make_shared<VirtualClock>();
    RunLoop::main().setClock(clock);
    Window window;
    auto table = View::make<TableView>(Rect{0, 0, 375, 812});
    window.rootView()->addSubview(table);
    auto rows = std::make_shared<Rows>();
    table->registerCell("cell", [] { return View::make<TableViewCell>("cell"); });
    table->setDataSource(rows);
    double y = 0;
    for (auto _ : state) {
        // Steps 37 points per iteration and wraps to 0 once past 400,000; after 10,811 steps y is
        // 400,007, so the next step returns to the top.
        y = y > 400'000 ? 0 : y + 37;
        table->setContentOffset({0, y});
        window.layoutIfNeeded();
    }
    // Clears the clock set above before the next benchmark runs.
    RunLoop::main().setClock(nullptr);
}
BENCHMARK(TableScroll);

}  // namespace

BENCHMARK_MAIN();
