// Prepares a hyphenation dictionary at build time: loads the library's
// pattern file and writes its finished state machine, which the program
// reads back in milliseconds instead of seconds.
//
//   qlm_hyphen_preparer <hyph_xx_YY.dic> <hyph_xx_YY.qhd>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "utilities/Hyphenation.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qlm_hyphen_preparer <pattern file> <prepared file>\n");
        return 2;
    }
    const auto dictionary = hyphenation::loadPatternFile(argv[1]);
    if (!dictionary) {
        std::fprintf(stderr, "qlm_hyphen_preparer: cannot read the pattern file %s\n", argv[1]);
        return 1;
    }
    // Written beside the target and renamed, so a broken run leaves no
    // half file behind.
    const std::filesystem::path target = argv[2];
    const std::filesystem::path partial = target.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!hyphenation::writePrepared(*dictionary, out) || !out.flush()) {
            std::fprintf(stderr, "qlm_hyphen_preparer: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::fprintf(stderr, "qlm_hyphen_preparer: cannot write %s: %s\n", target.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
