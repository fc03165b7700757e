#include "platform/SettingsJournal.hpp"

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/PropertyList.hpp"

namespace platform {

namespace {

constexpr std::string_view kHeaderStart = "quillmere settings journal 1 ";

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool parseNumber(std::string_view text, std::uint64_t& value, int base) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

/// Reads "<decimal> <16 hex digits>" (no line end).
bool parseSizeAndHash(std::string_view line, std::uint64_t& size, std::uint64_t& hash) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos || line.size() - space - 1 != 16) return false;
    return parseNumber(line.substr(0, space), size, 10) && parseNumber(line.substr(space + 1), hash, 16);
}

PlistValue change(const char* kind, PlistValue value) { return PlistDictionary{{kind, std::move(value)}}; }

/// The change from `before` to `after`; nothing when they are equal.
std::optional<PlistValue> difference(const PlistValue& before, const PlistValue& after) {
    if (before == after) return std::nullopt;
    if (const auto* old = before.dictionary(), *now = after.dictionary(); old && now) {
        PlistDictionary changes;
        for (const auto& [key, value] : *old)
            if (!now->count(key)) changes.emplace(key, change("remove", true));
        for (const auto& [key, value] : *now) {
            const auto found = old->find(key);
            if (found == old->end()) changes.emplace(key, change("set", value));
            else if (auto inner = difference(found->second, value)) changes.emplace(key, std::move(*inner));
        }
        return change("merge", std::move(changes));
    }
    if (const auto* old = before.array(), *now = after.array(); old && now && now->size() > old->size()) {
        // A list that grew at its end (the story's history): only the new part.
        if (std::equal(old->begin(), old->end(), now->begin())) {
            return change("append", PlistDictionary{{"from", static_cast<std::int64_t>(old->size())},
                                                    {"items", PlistArray(now->begin() + static_cast<std::ptrdiff_t>(old->size()), now->end())}});
        }
    }
    return change("set", after);
}

/// Applies one change to the entry `key` of `target`; false when it does
/// not fit (not a change of this journal, or a list shorter than it needs).
bool apply(PlistDictionary& target, const std::string& key, const PlistValue& changeValue) {
    const auto* kinds = changeValue.dictionary();
    if (!kinds || kinds->size() != 1) return false;
    const auto& [kind, argument] = *kinds->begin();
    if (kind == "set") {
        target.insert_or_assign(key, argument);
        return true;
    }
    if (kind == "remove") {
        target.erase(key);
        return true;
    }
    if (kind == "merge") {
        const auto* changes = argument.dictionary();
        if (!changes) return false;
        auto& entry = target[key];
        if (!entry.isDictionary()) entry = PlistDictionary{};
        for (const auto& [inner, innerChange] : *changes)
            if (!apply(*entry.dictionary(), inner, innerChange)) return false;
        return true;
    }
    if (kind == "append") {
        const auto* parts = argument.dictionary();
        const auto* from = parts ? lookup(*parts, "from") : nullptr;
        const auto* items = parts ? lookup(*parts, "items") : nullptr;
        const auto found = target.find(key);
        if (!from || !from->isInteger() || !items || !items->array() || found == target.end() ||
            !found->second.array())
            return false;
        auto& list = *found->second.array();
        const auto keep = *from->integer();
        if (keep < 0 || static_cast<std::uint64_t>(keep) > list.size()) return false;
        list.resize(static_cast<std::size_t>(keep));
        list.insert(list.end(), items->array()->begin(), items->array()->end());
        return true;
    }
    return false;
}

/// A framed record that starts at `at` and is intact (its length fits, it
/// ends with a line end and its hash matches): where it ends; nothing
/// otherwise.
std::optional<std::size_t> intactRecordAt(std::string_view journal, std::size_t at) {
    // Header lines are short: a long run without a line end is no header.
    constexpr std::size_t kLongestHeader = 20 + 1 + 16;
    const auto lineEnd = journal.find('\n', at);
    if (lineEnd == std::string_view::npos || lineEnd - at > kLongestHeader) return std::nullopt;
    std::uint64_t length = 0, expected = 0;
    if (!parseSizeAndHash(journal.substr(at, lineEnd - at), length, expected)) return std::nullopt;
    const std::size_t bodyStart = lineEnd + 1;
    if (length >= journal.size() - bodyStart || journal[bodyStart + length] != '\n') return std::nullopt;
    if (SettingsJournal::hash(journal.substr(bodyStart, length)) != expected) return std::nullopt;
    return bodyStart + length + 1;
}

/// Whether what follows the last applied record (from `at` on, where replay
/// stopped) can be a record whose write was cut off: its header line is
/// unfinished, or its body runs past the end without being the body the
/// header names (which would make the length the damaged part).
bool cutOffAt(std::string_view journal, std::size_t at) {
    const auto lineEnd = journal.find('\n', at);
    if (lineEnd == std::string_view::npos) return true;
    std::uint64_t length = 0, expected = 0;
    if (!parseSizeAndHash(journal.substr(at, lineEnd - at), length, expected)) return false;
    const std::size_t bodyStart = lineEnd + 1;
    const std::size_t rest = journal.size() - bodyStart;
    if (length < rest) return false;     // complete with its line end, yet not intact
    if (length == rest) return true;     // only the line end is missing
    // Shorter than it says: cut off, unless the rest is exactly the body the
    // hash names (then the length is what is damaged).
    std::string_view body = journal.substr(bodyStart);
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    return SettingsJournal::hash(body) != expected;
}

}  // namespace

std::uint64_t SettingsJournal::hash(std::string_view bytes) {
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (const unsigned char byte : bytes) {
        value ^= byte;
        value *= 0x100000001b3ull;
    }
    return value;
}

std::string SettingsJournal::header(std::string_view fileBytes) {
    return std::string(kHeaderStart) + std::to_string(fileBytes.size()) + " " + hex(hash(fileBytes)) + "\n";
}

std::optional<std::string> SettingsJournal::record(const Values& before, const Values& after) {
    PlistDictionary changes;
    for (const auto& [key, value] : before)
        if (!after.count(key)) changes.emplace(key, change("remove", true));
    for (const auto& [key, value] : after) {
        const auto found = before.find(key);
        if (found == before.end()) changes.emplace(key, change("set", *value));
        else if (found->second == value) continue;
        else if (auto inner = difference(*found->second, *value)) changes.emplace(key, std::move(*inner));
    }
    if (changes.empty()) return std::nullopt;
    const std::string body = propertyListXml(PlistValue(std::move(changes)));
    return std::to_string(body.size()) + " " + hex(hash(body)) + "\n" + body + "\n";
}

SettingsJournal::Replay SettingsJournal::replay(std::string_view fileBytes, std::string_view journal,
                                                PlistDictionary& values) {
    Replay result;
    const auto headerEnd = journal.find('\n');
    if (headerEnd == std::string_view::npos || journal.substr(0, headerEnd + 1) != header(fileBytes)) {
        result.clean = journal.empty();
        return result;
    }
    result.continuesFile = true;
    std::size_t at = headerEnd + 1;
    // Where replay stopped: a record cut off at the end, or damage.
    const auto stopAt = [&](std::size_t failed, bool intact) {
        result.clean = false;
        result.damaged = intact || !cutOffAt(journal, failed);
        if (!result.damaged) {
            result.recordsNotApplied = 1;
            return result;
        }
        // The intact records after the damage, found at the starts of lines.
        result.recordsNotApplied = 1;
        std::size_t from = intact ? *intactRecordAt(journal, failed) : failed + 1;
        while (from < journal.size()) {
            if (const auto end = intactRecordAt(journal, from)) {
                ++result.recordsNotApplied;
                from = *end;
                continue;
            }
            const auto next = journal.find('\n', from);
            if (next == std::string_view::npos) break;
            from = next + 1;
        }
        return result;
    };
    while (at < journal.size()) {
        const auto end = intactRecordAt(journal, at);
        if (!end) return stopAt(at, false);
        const auto lineEnd = journal.find('\n', at);
        const std::string_view body = journal.substr(lineEnd + 1, *end - 1 - (lineEnd + 1));
        const auto parsed = parsePropertyList(body);
        if (!parsed || !parsed->dictionary()) return stopAt(at, true);
        // A record counts whole or not at all.
        PlistDictionary next = values;
        for (const auto& [key, changeValue] : *parsed->dictionary())
            if (!apply(next, key, changeValue)) return stopAt(at, true);
        values = std::move(next);
        ++result.records;
        at = *end;
    }
    return result;
}

}  // namespace platform
