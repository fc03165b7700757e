#pragma once
// The settings store's journal: "<settings file>.journal", beside the file.
// The settings file keeps its form (one XML property list of every value);
// the journal holds the changes made since that file was written, so that a
// change costs a short append instead of a rewrite of the whole file.
//
//   quillmere settings journal 1 <file size> <file hash>\n     (the header)
//   <length> <hash>\n<record>\n                                  (per write)
//
// The header names the settings file the journal continues by its size and
// the 64-bit FNV-1a hash of its bytes (sixteen hex digits); a journal whose
// header does not match the file (the file was written whole since, by this
// program or another) is not used. A record is the XML property list of a
// dictionary from key to change, with its length and hash before it:
//
//   {"set": value}       the key (or entry) now holds the value
//   {"remove": true}     the key (or entry) is gone
//   {"merge": {k: c}}    a dictionary whose entries k changed by c
//   {"append": {"from": n, "items": [...]}}
//                        an array that keeps its first n elements and ends
//                        with the items
//
// Replaying reads the records in order and stops at the first that is cut
// off, damaged or does not fit the values; every record before it counts
// whole, none after it does. A record cut off at the journal's end is a
// write the program did not finish. Anything else (a record complete in
// length whose hash or content is wrong, a garbled length or hash, intact
// records after the one that fails) is damage, which the replay reports with
// the number of records it could not apply, so that the store keeps the
// journal aside and says so.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.hpp"

namespace platform {

class SettingsJournal {
public:
    SettingsJournal() = delete;

    /// The stored values as the settings store keeps them: each replaced
    /// whole, never changed in place, so an unchanged one keeps its pointer.
    using Values = std::map<std::string, std::shared_ptr<const PlistValue>>;

    /// 64-bit FNV-1a of the bytes.
    static std::uint64_t hash(std::string_view bytes);

    /// The header of a journal that continues the settings file `fileBytes`.
    static std::string header(std::string_view fileBytes);
    /// The framed record that changes `before` into `after` (each the whole
    /// set of stored values); nothing when they are equal.
    static std::optional<std::string> record(const Values& before, const Values& after);

    struct Replay {
        /// The header matched the file: the records below were read.
        bool continuesFile = false;
        /// Records applied.
        std::size_t records = 0;
        /// The journal ended exactly after the last applied record.
        bool clean = true;
        /// Replay stopped at damage rather than at a write cut off at the
        /// end (see above).
        bool damaged = false;
        /// Records not applied: the one replay stopped at and every intact
        /// record found after it (0 when the journal ended cleanly).
        std::size_t recordsNotApplied = 0;
    };
    /// Applies the journal `journal` of the settings file `fileBytes` to
    /// `values` (the file's values).
    static Replay replay(std::string_view fileBytes, std::string_view journal, PlistDictionary& values);
};

}  // namespace platform
