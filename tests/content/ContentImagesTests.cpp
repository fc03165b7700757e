// Every picture a story sends is one of the game's images.
#include <gtest/gtest.h>

#include <variant>

#include "content/ContentChecks.hpp"
#include "support/ImageManifest.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ContentImages, EveryImageOfBothExportsIsInTheManifest) {
    // The manifest and both exports are found relative to the parent of the test data directory.
    const auto root = fs::path(QLM_TEST_DATA_DIR) / "..";
    const auto manifest = image_manifest::read(root / "resources" / "images" / "manifest.txt");
    // The streamed message is built only when the assertion fails, so front() is read only when
    // problems has an entry; a failure stops the test before any export is read.
    ASSERT_TRUE(manifest.problems.empty()) << manifest.problems.front();

    for (const auto& language : outline::languages()) {
        const auto exported = content_check::readExportFile(root / "content" / ("export-" + language + ".html"), language);
        int images = 0;
        for (const auto& [story, passages] : exported.byStory) {
            for (const auto& passage : passages) {
                for (const auto& element : passage.logicElements) {
                    // Only elements holding the Image alternative are counted and checked; every
                    // other logic element is skipped.
                    const auto* image = std::get_if<TWNPassage::LogicElement::Image>(&element.value());
                    if (!image) continue;
                    ++images;
                    EXPECT_TRUE(manifest.contains(image->fileName))
                        << language << " story " << story << " passage '" << passage.key << "' sends the image '"
                        << image->fileName << "', which is not in the manifest";
                }
            }
        }
        // Without this, an export that yields no image elements would pass the loop above with
        // nothing checked.
        EXPECT_GT(images, 0) << "no image element read from the " << language << " export";
    }
}

}  // namespace
