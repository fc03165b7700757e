// Any bytes as a settings file and the journal beside it: the file's bytes,
// a line "\n--journal--\n", then the journal's records (the header that ties
// the journal to the file is put in front, so that the records are read).
// Records that begin with "--framed--\n" are bodies only, parted by
// "\n--record--\n", each framed here with its right length and hash, so that
// changed bodies reach the replay's changes and not only its damage checks.
// The replay never crashes, says consistently where it stopped, and every
// state it reaches is one the journal's writer can write again: a record
// from the file's values to the replayed ones replays to exactly them, and
// the replayed values survive a whole write and read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Console.hpp"
#include "platform/PropertyList.hpp"
#include "platform/SettingsJournal.hpp"

namespace {

platform::SettingsJournal::Values shared(const platform::PlistDictionary& values) {
    platform::SettingsJournal::Values result;
    for (const auto& [key, value] : values) result.emplace(key, std::make_shared<const platform::PlistValue>(value));
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    quiet->clear();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static constexpr std::string_view kSeparator = "\n--journal--\n";
    const auto split = input.find(kSeparator);
    if (split == std::string_view::npos) return 0;
    const std::string_view fileBytes = input.substr(0, split);
    std::string_view records = input.substr(split + kSeparator.size());
    std::string journal = platform::SettingsJournal::header(fileBytes);
    static constexpr std::string_view kFramed = "--framed--\n", kRecord = "\n--record--\n";
    if (records.substr(0, kFramed.size()) == kFramed) {
        records.remove_prefix(kFramed.size());
        while (!records.empty()) {
            const auto end = records.find(kRecord);
            const std::string_view body = records.substr(0, end);
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx",
                          static_cast<unsigned long long>(platform::SettingsJournal::hash(body)));
            journal += std::to_string(body.size()) + " " + hash + "\n" + std::string(body) + "\n";
            if (end == std::string_view::npos) break;
            records.remove_prefix(end + kRecord.size());
        }
    } else {
        journal += records;
    }

    const auto file = platform::parsePropertyList(fileBytes);
    if (!file || !file->dictionary()) return 0;
    const platform::PlistDictionary fileValues = *file->dictionary();
    platform::PlistDictionary values = fileValues;
    const auto replay = platform::SettingsJournal::replay(fileBytes, journal, values);
    if (!replay.continuesFile) __builtin_trap();
    if (replay.clean != (replay.recordsNotApplied == 0)) __builtin_trap();
    if (replay.damaged && replay.clean) __builtin_trap();

    // The writer expresses what the replay produced, in one record.
    platform::PlistDictionary again = fileValues;
    std::string written = platform::SettingsJournal::header(fileBytes);
    if (const auto record = platform::SettingsJournal::record(shared(fileValues), shared(values))) written += *record;
    const auto second = platform::SettingsJournal::replay(fileBytes, written, again);
    // Compared as written and read back: a NaN is equal to nothing, not
    // even itself, and the writer replaces what a property list cannot hold
    // (which may change the order of keys).
    const auto asStored = [](const platform::PlistDictionary& dictionary) {
        const auto read = platform::parsePropertyList(platform::propertyListXml(platform::PlistValue(dictionary)));
        if (!read || !read->dictionary()) __builtin_trap();  // a whole write reads back
        return platform::propertyListXml(*read);
    };
    if (!second.clean || second.damaged || asStored(again) != asStored(values)) __builtin_trap();
    return 0;
}
