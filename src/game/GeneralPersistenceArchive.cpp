#include "game/GeneralPersistenceArchive.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"
#include "platform/ServiceSlot.hpp"
#include "platform/SettingsStore.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

using Element = TWNPassage::OutputElement;

constexpr const char* kFilePrefix = "storyArchive_";

bool isArchived(const Element& element) {
    return std::holds_alternative<Element::Text>(element.value()) ||
           std::holds_alternative<Element::Image>(element.value());
}

/// Moves a file that cannot be read out of the way, to the first free name
/// of "<path>.broken", "<path>.broken-2", ...
void keepAside(const std::filesystem::path& path, const std::string& reason) {
    std::error_code ec;
    const auto aside = platform::Files::moveAside(path, ".broken", ec, platform::Files::Numbering::afterHighest);
    platform::console("WARNING: archive file " + path.string() + " could not be read (" + reason +
                      (aside ? "); kept as " + aside->string() : ") nor moved aside"));
    if (aside) platform::Files::pruneCopiesAside(path, ".broken");
}

/// A copy of a file's bytes as read, kept aside before the file is written
/// again (the older copies beyond the newest few go).
std::optional<std::filesystem::path> keepCopy(const std::filesystem::path& path, std::string_view bytes,
                                              std::error_code& ec) {
    auto copy = platform::Files::keepCopyAside(path, bytes, ".broken", ec, platform::Files::Numbering::afterHighest);
    if (copy) platform::Files::pruneCopiesAside(path, ".broken");
    return copy;
}

/// A failed write leaves the old file in place; the game goes on.
bool writeFile(const std::filesystem::path& path, const std::string& code, const std::string& text) {
    std::string error;
    std::string line = "WARNING: archive not saved: ";
    if (path.empty()) {
        line += "no file for ";
        line += code;
        platform::console(line);
        return false;
    }
    if (!platform::writeFileAtomically(path, text, &error)) {
        line += error;
        platform::console(line);
        return false;
    }
    return true;
}

/// What can be kept of an array file of this program that does not read
/// as a whole: the elements before the first damage, and whether the damage
/// runs to the end of the file (a write cut off by a crash during an append
/// leaves only that: complete elements, then part of one and perhaps the
/// rest of the old closing).
struct Salvage {
    platform::PlistArray elements;
    bool tornTail = false;
};

/// Nothing when the file does not begin as an array file of this program.
std::optional<Salvage> salvageOf(const std::string& text) {
    const std::string_view opening = platform::propertyListArrayOpening();
    if (text.compare(0, opening.size(), opening) != 0) return std::nullopt;
    // Every element is a dictionary on its own lines, closed by "\t</dict>"
    // at the start of a line (deeper ones are indented further; texts
    // escape "<"). The places after each element, in order:
    static constexpr std::string_view kElementEnd = "\n\t</dict>\n";
    std::vector<std::size_t> cuts = {opening.size()};
    for (std::size_t at = text.find(kElementEnd, opening.size() - 1); at != std::string::npos;
         at = text.find(kElementEnd, at + 1))
        cuts.push_back(at + kElementEnd.size());
    const auto elementsBefore = [&](std::size_t cut) -> std::optional<platform::PlistArray> {
        std::string repaired = text.substr(0, cut);
        repaired += platform::propertyListArrayClosing();
        auto value = platform::parsePropertyList(repaired);
        if (!value || !value->isArray()) return std::nullopt;
        return std::move(*value->array());
    };
    // The last place before which everything reads (the elements before a
    // damaged one read, and none after it does): found in halves, so a long
    // archive is parsed a few times only.
    std::size_t good = 0, bad = cuts.size();
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (elementsBefore(cuts[middle]) ? good : bad) = middle;
    }
    auto elements = elementsBefore(cuts[good]);
    if (!elements) return std::nullopt;
    // Only a cut-off end is a torn tail: after the last good element, the
    // start of an element's text (or a part of it), the old closing
    // partly written over, never the whole closing at the end (a file that
    // ends as a finished write does, yet does not read, is damaged).
    const std::string_view tail = std::string_view(text).substr(cuts[good]);
    const std::string_view closing = platform::propertyListArrayClosing();
    static constexpr std::string_view kElementStart = "\t<dict>\n";
    const bool endsFinished = tail.size() >= closing.size() && tail.substr(tail.size() - closing.size()) == closing;
    const auto startsAnElement = [&](std::size_t length) {
        const std::size_t head = std::min({length, tail.size(), kElementStart.size()});
        return tail.substr(0, head) == kElementStart.substr(0, head);
    };
    // The new text may have ended inside the old closing, whose rest follows.
    bool overClosing = false;
    for (std::size_t written = 1; !overClosing && written < kElementStart.size() && tail.size() == closing.size(); ++written)
        overClosing = startsAnElement(written) && tail.substr(written) == closing.substr(written);
    const bool cutInClosing = tail.size() < closing.size() && closing.substr(0, tail.size()) == tail;
    const bool torn = !endsFinished && (startsAnElement(tail.size()) || overClosing || cutInClosing);
    return Salvage{std::move(*elements), good + 1 == cuts.size() && torn};
}

constexpr const char* kStepsFileName = "storyArchive.steps";
/// Settings entries: the archive's element counts after each change, and
/// the elements a failed save could not write.
constexpr const char* kCountsKey = "ArchiveElementCounts";
constexpr const char* kUnsavedKey = "ArchiveUnsavedElements";

/// The element count of every language's file after the last append that
/// reached all of them ("EN 0…012\nDE 0…05\n", twenty digits each, so a
/// new record has the length of the old); nothing when there is no such
/// record or it cannot be read.
std::optional<std::map<std::string, std::size_t>> readSteps(const std::filesystem::path& path) {
    std::string error;
    const auto text = platform::Files::readFile(path, error);
    if (!text) return std::nullopt;
    std::map<std::string, std::size_t> counts;
    std::size_t at = 0;
    while (at < text->size()) {
        const std::size_t end = text->find('\n', at);
        if (end == std::string::npos) return std::nullopt;
        const std::string_view line(text->data() + at, end - at);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) return std::nullopt;
        std::size_t count = 0;
        const auto number = line.substr(space + 1);
        const auto [rest, ec] = std::from_chars(number.data(), number.data() + number.size(), count);
        if (ec != std::errc() || rest != number.data() + number.size()) return std::nullopt;
        counts[std::string(line.substr(0, space))] = count;
        at = end + 1;
    }
    return counts;
}

std::string elementsXmlOf(const std::vector<Element>& elements) {
    std::string xml;
    for (const auto& element : elements) xml += platform::propertyListArrayElementXml(BKFSerializable::serialize(element));
    return xml;
}

}  // namespace

namespace {
platform::ServiceSlot<GeneralPersistenceArchive>& archiveSlot() {
    static auto* instance = new platform::ServiceSlot<GeneralPersistenceArchive>();
    return *instance;
}
}  // namespace

GeneralPersistenceArchive& GeneralPersistenceArchive::shared() {
    return archiveSlot().required("GeneralPersistenceArchive");
}

void GeneralPersistenceArchive::install(std::shared_ptr<GeneralPersistenceArchive> archive) {
    archiveSlot().install(std::move(archive));
}

std::optional<GeneralPersistenceArchive::Archive> GeneralPersistenceArchive::internalArchiveForLanguage() const {
    std::lock_guard lock(mutex_);
    return archive_;
}

GeneralPersistenceArchive::Archive& GeneralPersistenceArchive::loadedArchive() {
    if (!archive_) {
        archive_ = loadArchive();
        fileTextValid_ = false;
        pendingFileText_ = std::move(lastLoadFileText_);
        pendingRecordedCounts_ = std::move(lastLoadHeld_);
    }
    return *archive_;
}

void GeneralPersistenceArchive::replacedLocked() {
    fileTextValid_ = false;
    replaced_ = true;
    pendingFileText_.reset();
    pendingRecordedCounts_.reset();
    recordCountsLocked();
}

void GeneralPersistenceArchive::saveLoadedArchive() {
    std::lock_guard fileLock(fileMutex_);
    if (beforeWriteHook) beforeWriteHook();
    // A data folder the program may not write: the archive stays in memory.
    if (platform::SettingsStore::standard().isReadOnly()) return;
    // What the files lack, copied while the memory lock is held.
    std::map<std::string, std::vector<Element>> added;
    bool replaced = false;
    {
        std::lock_guard lock(mutex_);
        if (!archive_) return;
        replaced = std::exchange(replaced_, false);
        if (!fileTextValid_) {
            // What the load found on disk, or nothing known (written whole).
            fileText_ = pendingFileText_.value_or(std::map<std::string, FileText>{});
            recordedCounts_ = pendingRecordedCounts_.value_or(std::map<std::string, std::size_t>{});
        }
        pendingFileText_.reset();
        pendingRecordedCounts_.reset();
        fileTextValid_ = true;
        for (const auto& code : TWNStory::languageCodes()) {
            static const std::vector<Element> none;
            const auto entry = archive_->find(code);
            const auto& list = entry == archive_->end() ? none : entry->second;
            auto& text = fileText_[code];
            if (text.count > list.size()) text = FileText{};
            added[code].assign(list.begin() + static_cast<std::ptrdiff_t>(text.count), list.end());
        }
    }
    // A file written whole needs the elements it already had again: the same
    // first ones of the archive in memory while nothing but appends changed
    // it (anything else clears the kept sizes, and the save it queues writes
    // everything).
    const auto storedElements = [&](const std::string& code, std::size_t count) -> std::optional<std::vector<Element>> {
        std::lock_guard lock(mutex_);
        if (!fileTextValid_ || !archive_) return std::nullopt;
        const auto entry = archive_->find(code);
        if (count == 0) return std::vector<Element>{};
        if (entry == archive_->end() || entry->second.size() < count) return std::nullopt;
        return std::vector<Element>(entry->second.begin(), entry->second.begin() + static_cast<std::ptrdiff_t>(count));
    };
    const std::string_view opening = platform::propertyListArrayOpening();
    const std::string_view closing = platform::propertyListArrayClosing();
    std::vector<std::pair<std::filesystem::path, int>> written;
    // The record of the counts at the last finished save lets a load cut
    // back what a save that ended between the files wrote to some of them.
    // It is written after the files; a save that replaces the archive
    // (not an append) removes it first, as the counts before mean nothing
    // for the new contents, and a new archive begins with counts of none.
    const auto steps = stepsFilePath();
    std::error_code ec;
    if (replaced) {
        std::filesystem::remove(steps, ec);
        recordedCounts_.clear();
    }
    bool anyFile = false;
    for (const auto& code : TWNStory::languageCodes())
        anyFile = anyFile || std::filesystem::exists(archiveFilePath(code), ec);
    if (!anyFile && !replaced && !std::filesystem::exists(steps, ec)) {
        std::string none;
        for (const auto& code : TWNStory::languageCodes()) none += code + " 0\n";
        platform::writeFileAtomically(steps, none);
    }
    // A file whose write failed keeps what it held (and its count here):
    // its elements stay in memory and go with the next save.
    bool allWritten = true;
    std::string failure;
    for (const auto& code : TWNStory::languageCodes()) {
        auto& text = fileText_[code];
        const auto path = archiveFilePath(code);
        const std::string addedXml = elementsXmlOf(added[code]);
        if (text.onDisk && added[code].empty()) continue;
        // A file this run wrote and that holds elements gets only the new
        // elements and the closing, written over its old closing.
        bool asKnown = text.onDisk;
        if (text.onDisk && text.elementsSize > 0) {
            const int fd = platform::Files::writeInPlace(path, opening.size() + text.elementsSize + closing.size(),
                                                         opening.size() + text.elementsSize,
                                                         addedXml + std::string(closing));
            if (fd >= 0) {
                written.emplace_back(path, fd);
                text.count += added[code].size();
                text.elementsSize += addedXml.size();
                if (afterLanguageWriteHook) afterLanguageWriteHook(code);
                continue;
            }
            const int reason = errno;
            if (reason == ENOSPC || reason == EDQUOT) {
                // No room: nothing was written, the file is as it was (a
                // whole write would need more room still).
                allWritten = false;
                if (failure.empty()) failure = "cannot write " + path.string() + ": " + std::strerror(reason);
                if (afterLanguageWriteHook) afterLanguageWriteHook(code);
                continue;
            }
            asKnown = false;  // changed or removed behind this run, or left half written: whole
        }
        const auto stored = storedElements(code, text.count);
        if (!stored) {
            // Replaced meanwhile: the save that change queued writes it.
            text.onDisk = false;
            allWritten = false;
            continue;
        }
        const std::string elementsXml = elementsXmlOf(*stored) + addedXml;
        std::string error = "no file for " + code;
        if (!path.empty() && platform::writeFileAtomically(path, platform::propertyListArrayXml(elementsXml), &error)) {
            text = FileText{stored->size() + added[code].size(), elementsXml.size(), true};
        } else {
            // The old file stays as it was (as known only when it was so before).
            text.onDisk = asKnown && !path.empty();
            allWritten = false;
            if (failure.empty()) failure = error;
        }
        if (afterLanguageWriteHook) afterLanguageWriteHook(code);
    }
    // The record of the counts, after the files: in place over the last one
    // (same length) or, the first time, whole. It is not synced on its own
    // (that would add a sync to every append): a program that ends finds it
    // written; a machine that stops may find it a step behind (the next
    // load then cuts that step from every file alike) or ahead of the files
    // (counting more than they hold, which cuts nothing). A save that did
    // not reach every file leaves it as it was.
    const auto countsText = [](const std::map<std::string, std::size_t>& counts) {
        std::string text;
        for (const auto& code : TWNStory::languageCodes()) {
            char number[24];
            const auto count = counts.find(code);
            std::snprintf(number, sizeof number, "%020zu", count == counts.end() ? std::size_t{0} : count->second);
            text += code + " " + number + "\n";
        }
        return text;
    };
    const auto writeCounts = [&](const std::string& counts) {
        std::string error;
        if (const int fd = platform::Files::writeInPlace(steps, counts.size(), 0, counts); fd >= 0) {
            ::close(fd);
        } else if (!platform::writeFileAtomically(steps, counts, &error)) {
            platform::console("WARNING: archive step record not saved: " + error);
            return false;
        }
        return true;
    };
    const auto before = recordedCounts_;
    if (allWritten) {
        std::map<std::string, std::size_t> counts;
        for (const auto& code : TWNStory::languageCodes()) counts[code] = fileText_[code].count;
        if (writeCounts(countsText(counts))) recordedCounts_ = std::move(counts);
    }
    // One sync per append, after both languages' files are written.
    bool synced = true;
    for (auto& [path, fd] : written) {
        if (::fdatasync(fd) != 0) {
            if (failure.empty()) failure = "cannot sync " + path.string() + ": " + std::strerror(errno);
            synced = false;
        }
        ::close(fd);
    }
    if (!synced) {
        // Not known to be on the disk: the record goes back to the counts
        // before, and the next save writes the files whole.
        allWritten = false;
        if (recordedCounts_ != before) {
            writeCounts(countsText(before));
            recordedCounts_ = before;
        }
        std::lock_guard lock(mutex_);
        fileTextValid_ = false;
        pendingFileText_.reset();
        pendingRecordedCounts_ = before;
    }
    keepUnsavedWithTheSettings(allWritten, failure);
}

void GeneralPersistenceArchive::keepUnsavedWithTheSettings(bool allWritten, const std::string& failure) {
    auto& settings = platform::SettingsStore::standard();
    if (failure.empty()) {
        if (!allWritten) return;  // replaced meanwhile: the save that change queued follows
        if (unsavedKept_) {
            unsavedKept_ = false;
            settings.remove(kUnsavedKey);
            platform::console("The message archive is saved again");
        }
        return;
    }
    // What the files lack since the last save that reached them all goes
    // with the settings (whose small writes may still fit where a file
    // does not), so that a program that ends before there is room again
    // loses none of it; the next load adds it to the files.
    platform::PlistDictionary unsaved;
    {
        std::lock_guard lock(mutex_);
        if (!archive_) return;
        for (const auto& code : TWNStory::languageCodes()) {
            const auto entry = archive_->find(code);
            const auto recorded = recordedCounts_.find(code);
            const std::size_t from = recorded == recordedCounts_.end() ? 0 : recorded->second;
            platform::PlistArray items;
            if (entry != archive_->end())
                for (std::size_t i = from; i < entry->second.size(); ++i)
                    items.push_back(BKFSerializable::serialize(entry->second[i]));
            platform::PlistDictionary part;
            part.emplace("From", platform::PlistValue(static_cast<std::int64_t>(from)));
            part.emplace("Items", platform::PlistValue(std::move(items)));
            unsaved.emplace(code, platform::PlistValue(std::move(part)));
        }
    }
    settings.setDictionary(kUnsavedKey, std::move(unsaved));
    if (!unsavedKept_) {
        unsavedKept_ = true;
        const bool full = failure.find(std::strerror(ENOSPC)) != std::string::npos ||
                          failure.find(std::strerror(EDQUOT)) != std::string::npos;
        platform::console(std::string("WARNING: ") + (full ? "the disk is full: " : "") +
                          "the message archive could not be saved (" + failure +
                          "); the messages it lacks are kept with the settings and written at the next save that "
                          "has room");
    }
}

void GeneralPersistenceArchive::preload() {
    std::lock_guard lock(mutex_);
    loadedArchive();
}

GeneralPersistenceArchive::Archive GeneralPersistenceArchive::archiveForLanguage() {
    std::lock_guard lock(mutex_);
    return loadedArchive();
}

std::vector<Element> GeneralPersistenceArchive::elementsForLanguage(const std::string& languageCode) {
    std::lock_guard lock(mutex_);
    const Archive& archive = loadedArchive();
    const auto entry = archive.find(languageCode);
    return entry == archive.end() ? std::vector<Element>{} : entry->second;
}

void GeneralPersistenceArchive::setArchiveForLanguage(Archive archive) {
    {
        std::lock_guard lock(mutex_);
        archive_ = std::move(archive);
        replacedLocked();
    }
    saveLoadedArchive();
}

void GeneralPersistenceArchive::modifyArchiveForLanguage(const std::function<void(Archive&)>& modification) {
    {
        std::lock_guard lock(mutex_);
        modification(loadedArchive());
        replacedLocked();
    }
    saveLoadedArchive();
}

void GeneralPersistenceArchive::resetArchive() {
    {
        std::lock_guard lock(mutex_);
        archive_ = Archive{};
        replacedLocked();
    }
    saveLoadedArchive();
}

GeneralPersistenceArchive::Step GeneralPersistenceArchive::stepOf(const TWNStory& story) {
    Step step;
    for (const auto& code : TWNStory::languageCodes()) {
        if (auto link = story.lastFollowedLinkByLanguage.find(code);
            link != story.lastFollowedLinkByLanguage.end() && link->second)
            step.answers[code] = link->second;
        if (auto output = story.outputElementsByLanguage.find(code); output != story.outputElementsByLanguage.end()) {
            auto& kept = step.messages[code];
            for (const auto& element : output->second)
                if (isArchived(element)) kept.push_back(element);
        }
    }
    return step;
}

void GeneralPersistenceArchive::appendStoryToArchive(const TWNStory& story) { append(stepOf(story)); }

void GeneralPersistenceArchive::append(const Step& step) {
    {
        std::lock_guard lock(mutex_);
        appendLocked(step);
    }
    saveLoadedArchive();
}

void GeneralPersistenceArchive::appendLocked(const Step& step) {
    // Both languages' answer and messages go in together and are saved
    // once; a load evens out a save that ended between the two files.
    Archive& archive = loadedArchive();
    for (const auto& code : TWNStory::languageCodes()) {
        if (auto answer = step.answers.find(code); answer != step.answers.end() && answer->second)
            archive[code].push_back(Element::linkAnswer(*answer->second));
        if (auto messages = step.messages.find(code); messages != step.messages.end()) {
            auto& list = archive[code];
            list.insert(list.end(), messages->second.begin(), messages->second.end());
        }
    }
    recordCountsLocked();
}

void GeneralPersistenceArchive::saveArchive(const Archive& archive) {
    std::lock_guard lock(mutex_);
    for (const auto& code : TWNStory::languageCodes()) {
        std::string elementsXml;
        if (auto entry = archive.find(code); entry != archive.end())
            for (const auto& element : entry->second)
                elementsXml += platform::propertyListArrayElementXml(BKFSerializable::serialize(element));
        writeFile(archiveFilePath(code), code, platform::propertyListArrayXml(elementsXml));
    }
}

GeneralPersistenceArchive::Archive GeneralPersistenceArchive::loadArchive() {
    std::lock_guard lock(mutex_);
    // The settings of the old game could not be read and the game starts
    // again: its messages go aside with its settings.
    if (const auto suffix = platform::SettingsStore::standard().takeSetAsideSuffix()) {
        std::error_code ec;
        std::filesystem::remove(stepsFilePath(), ec);  // counts of the old game's files
        for (const auto& code : TWNStory::languageCodes()) {
            const auto path = archiveFilePath(code);
            std::error_code ec;
            if (path.empty() || !std::filesystem::exists(path, ec)) continue;
            // Under the settings' ending, numbered on when an older file
            // kept aside has that name.
            const auto aside = platform::Files::moveAside(path, *suffix, ec);
            platform::console(aside ? "Archive file " + path.string() + " belongs to the unreadable settings; kept as " +
                                          aside->string()
                                    : "WARNING: archive file " + path.string() +
                                          " of the unreadable settings could not be moved aside (" + ec.message() + ")");
        }
    }
    // A save ended by the program's end leaves its temporary file; none of
    // ours is being written unless a save runs now.
    if (std::unique_lock files(fileMutex_, std::try_to_lock); files.owns_lock()) {
        for (const auto& code : TWNStory::languageCodes()) platform::Files::removeStaleTemporary(archiveFilePath(code));
        platform::Files::removeStaleTemporary(stepsFilePath());
    }
    Archive archive;
    // Languages whose file was damaged or could not be used at all: they are
    // not cut back against the step record, nor the others for them.
    std::set<std::string> damaged;
    std::map<std::string, std::string> texts;  // as read, for a copy kept aside
    std::map<std::string, FileText> intact;     // files read as written, for appends in place
    for (const auto& code : TWNStory::languageCodes()) {
        const auto path = archiveFilePath(code);
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec)) continue;
        std::string error;
        const auto text = platform::Files::readFile(path, error);
        if (!text) {
            keepAside(path, error);
            damaged.insert(code);
            continue;
        }
        auto content = platform::parsePropertyList(*text, &error);
        bool asWritten = content.has_value();
        if (!content) {
            if (auto salvage = salvageOf(*text)) {
                const std::string count = std::to_string(salvage->elements.size());
                std::string elementsXml;
                for (const auto& value : salvage->elements) elementsXml += platform::propertyListArrayElementXml(value);
                if (salvage->tornTail) {
                    // Cut short by a crash during an append: the complete
                    // elements stay, and the file is written whole again.
                    writeFile(path, code, platform::propertyListArrayXml(elementsXml));
                    platform::console("Archive file " + path.string() + " ended in an unfinished save; kept its " + count +
                                      " complete messages and wrote it again");
                } else {
                    // Damaged before its end: what comes before the damage is
                    // kept, and the file as it was stays beside it.
                    damaged.insert(code);
                    auto copy = keepCopy(path, *text, ec);
                    if (!copy) {
                        copy = platform::Files::moveAside(path, ".broken", ec, platform::Files::Numbering::afterHighest);
                        if (copy) platform::Files::pruneCopiesAside(path, ".broken");
                    }
                    if (copy) writeFile(path, code, platform::propertyListArrayXml(elementsXml));
                    platform::console("WARNING: archive file " + path.string() + " is damaged after its first " + count +
                                      " messages (" + error + "); kept those" +
                                      (copy ? ", the whole file as it was is kept as " + copy->string()
                                            : " in memory; the file could not be kept aside (" + ec.message() + ")"));
                }
                content = platform::PlistValue(std::move(salvage->elements));
            }
        }
        if (!content || !content->isArray()) {
            keepAside(path, content ? "no array" : error);
            damaged.insert(code);
            continue;
        }
        texts[code] = *text;
        std::vector<Element> list;
        for (const auto& value : *content->array()) {
            const auto* dictionary = value.dictionary();
            if (!dictionary) continue;
            if (auto element = Element::fromDictionary(dictionary)) list.push_back(std::move(*element));
        }
        const std::size_t count = list.size();
        if (!list.empty()) archive[code] = std::move(list);  // an entry from the first element on
        // A file as a save of this program leaves it: the next append goes
        // in place, after its last element (a small write, which may fit
        // where a whole one does not).
        const std::string_view opening = platform::propertyListArrayOpening();
        const std::string_view closing = platform::propertyListArrayClosing();
        if (asWritten && text->size() > opening.size() + closing.size() && text->starts_with(opening) &&
            text->ends_with(closing))
            intact[code] = FileText{count, text->size() - opening.size() - closing.size(), true};
    }
    evenOutLocked(archive, damaged, texts, intact);
    // What the files hold now: the elements a failed save kept with the
    // settings continue from there.
    std::map<std::string, std::size_t> held;
    for (const auto& [code, list] : archive) held[code] = list.size();
    addUnsavedLocked(archive, intact);
    cutToTheSettingsLocked(archive, damaged, texts, intact, held);
    lastLoadFileText_ = std::move(intact);
    lastLoadHeld_ = std::move(held);
    return archive;
}

void GeneralPersistenceArchive::evenOutLocked(Archive& archive, const std::set<std::string>& damaged,
                                              const std::map<std::string, std::string>& texts,
                                              std::map<std::string, FileText>& intact) {
    // A save writes one language's file after the other and then records
    // the counts; a program ended in between leaves elements in some files
    // that the record does not count. They are cut back, so every language
    // holds the same steps. (A language whose file was damaged, set aside
    // or missing keeps what it has: that is not a save ended half way.)
    const auto recorded = readSteps(stepsFilePath());
    if (!recorded) return;
    for (const auto& code : TWNStory::languageCodes()) {
        const auto count = recorded->find(code);
        if (count == recorded->end() || damaged.count(code)) continue;
        cutBackLocked(archive, code, count->second, texts, intact,
                      "of a save that did not reach every language's file");
    }
}

void GeneralPersistenceArchive::cutBackLocked(Archive& archive, const std::string& code, std::size_t count,
                                              const std::map<std::string, std::string>& texts,
                                              std::map<std::string, FileText>& intact, const std::string& why) {
    const auto entry = archive.find(code);
    if (entry == archive.end() || entry->second.size() <= count) return;
    auto& list = entry->second;
    const std::size_t extra = list.size() - count;
    list.resize(count);
    intact.erase(code);
    const auto path = archiveFilePath(code);
    std::error_code ec;
    const auto text = texts.find(code);
    const auto copy = text == texts.end() ? std::nullopt : keepCopy(path, text->second, ec);
    writeFile(path, code, platform::propertyListArrayXml(elementsXmlOf(list)));
    platform::console("Archive file " + path.string() + " held " + std::to_string(extra) + " messages " + why +
                      "; went back to its " + std::to_string(list.size()) +
                      (copy ? ", the file as it was is kept as " + copy->string() : std::string()));
}

void GeneralPersistenceArchive::addUnsavedLocked(Archive& archive, std::map<std::string, FileText>& intact) {
    const auto unsaved = platform::SettingsStore::standard().dictionary(kUnsavedKey);
    unsavedKept_ = unsaved.has_value();
    if (!unsaved) return;
    for (const auto& code : TWNStory::languageCodes()) {
        const auto* part = platform::lookup(*unsaved, code);
        const auto* dictionary = part ? part->dictionary() : nullptr;
        const auto* from = dictionary ? platform::lookup(*dictionary, "From") : nullptr;
        const auto* items = dictionary ? platform::lookup(*dictionary, "Items") : nullptr;
        if (!from || !from->isInteger() || *from->integer() < 0 || !items || !items->array()) continue;
        const auto start = static_cast<std::size_t>(*from->integer());
        const std::size_t held = archive.count(code) ? archive.at(code).size() : 0;
        // Only where the file holds what it held when they were kept.
        if (held < start || held >= start + items->array()->size()) continue;
        auto& list = archive[code];
        std::size_t addedCount = 0;
        for (std::size_t i = list.size() - start; i < items->array()->size(); ++i) {
            const auto* element = (*items->array())[i].dictionary();
            if (auto decoded = element ? Element::fromDictionary(element) : std::nullopt) {
                list.push_back(std::move(*decoded));
                ++addedCount;
            }
        }
        intact.erase(code);  // written whole by the next save
        platform::console("Archive file " + archiveFilePath(code).string() + " lacked " + std::to_string(addedCount) +
                          " messages that a save could not write; they were kept with the settings and are back");
    }
}

void GeneralPersistenceArchive::cutToTheSettingsLocked(Archive& archive, const std::set<std::string>& damaged,
                                                       const std::map<std::string, std::string>& texts,
                                                       std::map<std::string, FileText>& intact,
                                                       std::map<std::string, std::size_t>& held) {
    // The settings name the archive's length after each step the story
    // took. Settings that went back (a damaged journal, a write that did not
    // reach the disk) take the archive back with them, so that it shows no
    // messages of steps the story no longer has.
    const auto counts = platform::SettingsStore::standard().dictionary(kCountsKey);
    if (!counts) return;
    for (const auto& code : TWNStory::languageCodes()) {
        const auto* count = platform::lookup(*counts, code);
        if (!count || !count->isInteger() || *count->integer() < 0 || damaged.count(code)) continue;
        const auto limit = static_cast<std::size_t>(*count->integer());
        cutBackLocked(archive, code, limit, texts, intact, "of steps the saved story does not have");
        if (auto entry = held.find(code); entry != held.end()) entry->second = std::min(entry->second, limit);
    }
}

void GeneralPersistenceArchive::recordCountsLocked() {
    if (!archive_) return;
    platform::PlistDictionary counts;
    for (const auto& code : TWNStory::languageCodes()) {
        const auto entry = archive_->find(code);
        counts.emplace(code, static_cast<std::int64_t>(entry == archive_->end() ? 0 : entry->second.size()));
    }
    platform::SettingsStore::standard().setDictionary(kCountsKey, std::move(counts));
}

std::filesystem::path GeneralPersistenceArchive::stepsFilePath() const {
    return platform::Files::documentsDirectory() / kStepsFileName;
}

std::filesystem::path GeneralPersistenceArchive::archiveFilePath(const std::string& languageCode) const {
    if (languageCode.empty()) return {};
    for (const char c : languageCode)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {};
    return platform::Files::documentsDirectory() / (kFilePrefix + languageCode);
}

void GeneralPersistenceArchive::saveOnQueue() {
    platform::serialQueue().async([this, keptAlive = weak_from_this().lock()] {
        saveLoadedArchive();
        static_cast<void>(keptAlive);
    });
}

void GeneralPersistenceArchive::queueAppendStoryToArchive(std::shared_ptr<const TWNStory> story) {
    if (!story) return;
    {
        std::lock_guard lock(mutex_);
        appendLocked(stepOf(*story));
    }
    saveOnQueue();
}

void GeneralPersistenceArchive::queueResetArchive() {
    {
        std::lock_guard lock(mutex_);
        archive_ = Archive{};
        replacedLocked();
    }
    saveOnQueue();
}

void GeneralPersistenceArchive::resetInMemoryState() {
    std::lock_guard fileLock(fileMutex_);
    std::lock_guard lock(mutex_);
    archive_.reset();
    fileText_.clear();
    fileTextValid_ = false;
    replaced_ = false;
    pendingFileText_.reset();
    pendingRecordedCounts_.reset();
    recordedCounts_.clear();
    unsavedKept_ = false;
    displayedPopup.reset();
    complicationEntries.clear();
}
