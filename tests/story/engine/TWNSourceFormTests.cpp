// The source forms must compile and rebuild equal values: the sample values
// below are printed into TWNSourceFormSample.inc, which this file compiles.
// When a source form changes, run this test with QLM_REGENERATE=1 to rewrite
// the sample, and check the difference.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "story/engine/TWNPassage.hpp"

namespace {

using L = TWNPassage::LogicElement;
using C = TWNLink::Content;
using V = TWNValue;
using Op = TWNCondition::ConditionOperator;
using S = TWNVarSetter::SetterOperator;

std::vector<TWNPassage> samplePassages() {
    std::vector<L> values;
    for (const V& v : {V::stringValue("quote \" backslash \\ tab \t line\nend \u00e9\u2013\U0001F600"), V::stringValue(std::nullopt),
                       V::stringValue(std::string("nul\0byte", 8)), V::intValue(INT64_MIN), V::intValue(INT64_MAX),
                       V::intValue(std::nullopt), V::dateValue(platform::Date{-12.25}), V::dateValue(platform::Date{1e300}),
                       V::dateValue(std::nullopt), V::variableKeyValue("$ref"), V::variableKeyValue(std::nullopt),
                       V::boolValue(true), V::boolValue(std::nullopt)})
        values.push_back(L::command("Payload", v));
    std::vector<L> all = {
        L::text("Say \"hi\" \\ \x01 caf\u00e9"),
        L::variable("$name,"),
        L::varSetter(TWNVarSetter("$x", S::setTo(V::intValue(5)))),
        L::varSetter(TWNVarSetter("$y", S::setToLiteral(V::stringValue("a\"b")))),
        L::varSetter(TWNVarSetter("$z", S::increaseByOne())),
        L::varSetter(TWNVarSetter("$z", S::decreaseByOne())),
        L::link(TWNLink(C::text("Yes \"please\""), "Next \"quoted\"§§§1")),
        L::link(TWNLink(C::waitMinutes(0.01), "Later§§§1")),
        L::link(TWNLink(C::waitMinutes(30), "Later§§§1")),
        L::link(TWNLink(C::unparsed(), "U§§§1")),
        L::link(TWNLink(C::invalid(), "")),
        L::link(TWNLink(C::readMore(), "More§§§1")),
        L::image("a.png", "Sub \"title\""),
        L::source("source\\text"),
        L::delaySeconds(2.5),
        L::delaySeconds(0),
        L::autoSwitchIf(TWNCondition("$a", Op::EqualLiteral, V::boolValue(true)), TWNLink(C::text("Go"), "Auto§§§2")),
        L::command("ShowScreen", std::nullopt),
        L::soundEffect("s.wav", ""),
        L::music("m.mp3", "mood"),
        L::newLine(),
        L::conditionalEnd(),
        L::empty(),
    };
    for (auto op : allCases<Op>()) all.push_back(L::conditionalStart(TWNCondition("$k", op, V::intValue(-1))));
    all.insert(all.end(), values.begin(), values.end());
    return {
        TWNPassage(all, "Everything§§§1", {"tag one", "two\"", ""}, 42, 1),
        TWNPassage({}, "Empty§§§0", {}, INT64_MIN, 0),
    };
}

std::string printed() {
    std::string out = "// Printed by TWNSourceFormTests; do not edit.\n{\n";
    for (const auto& passage : samplePassages()) out += passage.asCode() + ",\n";
    return out + "}\n";
}

const std::string kSamplePath = std::string(QLM_TEST_DATA_DIR) + "/story/engine/TWNSourceFormSample.inc";

TEST(TWNSourceForm, CheckedInSampleIsWhatThePrinterPrints) {
    std::ifstream in(kSamplePath);
    std::stringstream stored;
    stored << in.rdbuf();
    const std::string now = printed();
    if (stored.str() != now && std::getenv("QLM_REGENERATE")) {
        std::ofstream(kSamplePath) << now;
        GTEST_SKIP() << "rewrote " << kSamplePath;
    }
    EXPECT_EQ(stored.str(), now) << "run with QLM_REGENERATE=1 to rewrite the sample";
}

TEST(TWNSourceForm, CompiledSampleRebuildsEqualValues) {
    const std::vector<TWNPassage> compiled =
#include "TWNSourceFormSample.inc"
        ;
    const auto expected = samplePassages();
    ASSERT_EQ(compiled.size(), expected.size());
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        EXPECT_EQ(compiled[i], expected[i]);
        EXPECT_EQ(compiled[i].asCode(), expected[i].asCode());
    }
}

}  // namespace
