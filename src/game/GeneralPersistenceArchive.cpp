#include "game/GeneralPersistenceArchive.hpp"

#include <algorithm>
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
    const auto aside = platform::Files::moveAside(path, ".broken", ec);
    platform::console("WARNING: archive file " + path.string() + " could not be read (" + reason +
                      (aside ? "); kept as " + aside->string() : ") nor moved aside"));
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
    return Salvage{std::move(*elements), good + 1 == cuts.size()};
}

constexpr const char* kStepsFileName = "storyArchive.steps";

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
    return archiveSlot().orPlain([] { return std::make_shared<GeneralPersistenceArchive>(); });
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
    }
    return *archive_;
}

void GeneralPersistenceArchive::saveLoadedArchive() {
    std::lock_guard fileLock(fileMutex_);
    if (beforeWriteHook) beforeWriteHook();
    // What the files lack, copied while the memory lock is held.
    std::map<std::string, std::vector<Element>> added;
    bool replaced = false;
    {
        std::lock_guard lock(mutex_);
        if (!archive_) return;
        replaced = std::exchange(replaced_, false);
        if (!fileTextValid_) fileText_.clear();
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
    bool whole = false;
    // The record of the counts at the last finished save lets a load cut
    // back what a save that ended between the files wrote to some of them.
    // It is written after the files; a save that replaces the archive
    // (not an append) removes it first, as the counts before mean nothing
    // for the new contents, and a new archive begins with counts of none.
    const auto steps = stepsFilePath();
    std::error_code ec;
    if (replaced) std::filesystem::remove(steps, ec);
    bool anyFile = false;
    for (const auto& code : TWNStory::languageCodes())
        anyFile = anyFile || std::filesystem::exists(archiveFilePath(code), ec);
    if (!anyFile && !replaced && !std::filesystem::exists(steps, ec)) {
        std::string none;
        for (const auto& code : TWNStory::languageCodes()) none += code + " 0\n";
        platform::writeFileAtomically(steps, none);
    }
    bool allWritten = true;
    for (const auto& code : TWNStory::languageCodes()) {
        auto& text = fileText_[code];
        const std::size_t storedSize = text.elementsSize;
        const std::size_t storedCount = text.count;
        std::string addedXml = elementsXmlOf(added[code]);
        text.elementsSize += addedXml.size();
        text.count += added[code].size();
        const auto path = archiveFilePath(code);
        // A file this run wrote and that holds elements gets only the new
        // elements and the closing, written over its old closing.
        if (text.onDisk && storedSize > 0) {
            if (added[code].empty()) continue;
            addedXml += closing;
            if (const int fd = platform::Files::writeInPlace(path, opening.size() + storedSize + closing.size(),
                                            opening.size() + storedSize, addedXml);
                fd >= 0) {
                written.emplace_back(path, fd);
                if (afterLanguageWriteHook) afterLanguageWriteHook(code);
                continue;
            }
            addedXml.resize(addedXml.size() - closing.size());
        }
        const auto stored = storedElements(code, storedCount);
        if (!stored) {
            // Replaced meanwhile: the save that change queued writes it.
            text.onDisk = false;
            allWritten = false;
            continue;
        }
        std::string elementsXml = elementsXmlOf(*stored) + addedXml;
        text.elementsSize = elementsXml.size();
        text.onDisk = writeFile(path, code, platform::propertyListArrayXml(elementsXml));
        allWritten = allWritten && text.onDisk;
        if (afterLanguageWriteHook) afterLanguageWriteHook(code);
    }
    // The record of the counts, after the files: in place over the last one
    // (same length) or, the first time, whole. It is not synced on its own
    // (that would add a sync to every append): a program that ends finds it
    // written; a machine that stops may find it a step behind (the next
    // load then cuts that step from every file alike) or ahead of the files
    // (counting more than they hold, which cuts nothing).
    if (allWritten) {
        std::string counts;
        for (const auto& code : TWNStory::languageCodes()) {
            char number[24];
            std::snprintf(number, sizeof number, "%020zu", fileText_[code].count);
            counts += code + " " + number + "\n";
        }
        std::string error;
        if (const int fd = platform::Files::writeInPlace(steps, counts.size(), 0, counts); fd >= 0) {
            ::close(fd);
        } else if (!platform::writeFileAtomically(steps, counts, &error)) {
            platform::console("WARNING: archive step record not saved: " + error);
            std::filesystem::remove(steps, ec);
        }
    } else {
        std::filesystem::remove(steps, ec);
    }
    // One sync per append, after both languages' files are written.
    for (auto& [path, fd] : written) {
        if (::fdatasync(fd) != 0) {
            platform::console("WARNING: archive not saved: cannot sync " + path.string() + ": " + std::strerror(errno));
            whole = true;  // the next save writes the files whole
        }
        ::close(fd);
    }
    if (whole) std::filesystem::remove(steps, ec);
    if (whole) {
        std::lock_guard lock(mutex_);
        fileTextValid_ = false;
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
        fileTextValid_ = false;
        replaced_ = true;
    }
    saveLoadedArchive();
}

void GeneralPersistenceArchive::modifyArchiveForLanguage(const std::function<void(Archive&)>& modification) {
    {
        std::lock_guard lock(mutex_);
        modification(loadedArchive());
        fileTextValid_ = false;
        replaced_ = true;
    }
    saveLoadedArchive();
}

void GeneralPersistenceArchive::resetArchive() {
    {
        std::lock_guard lock(mutex_);
        archive_ = Archive{};
        fileTextValid_ = false;
        replaced_ = true;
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
                    auto copy = platform::Files::keepCopyAside(path, *text, ".broken", ec);
                    if (!copy) copy = platform::Files::moveAside(path, ".broken", ec);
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
        for (const auto& value : *content->array()) {
            const auto* dictionary = value.dictionary();
            if (!dictionary) continue;
            if (auto element = Element::fromDictionary(dictionary)) archive[code].push_back(std::move(*element));
        }
    }
    evenOutLocked(archive, damaged, texts);
    return archive;
}

void GeneralPersistenceArchive::evenOutLocked(Archive& archive, const std::set<std::string>& damaged,
                                              const std::map<std::string, std::string>& texts) {
    // A save writes one language's file after the other and then records
    // the counts; a program ended in between leaves elements in some files
    // that the record does not count. They are cut back, so every language
    // holds the same steps. (A language whose file was damaged, set aside
    // or missing keeps what it has: that is not a save ended half way.)
    const auto recorded = readSteps(stepsFilePath());
    if (!recorded) return;
    for (const auto& code : TWNStory::languageCodes()) {
        const auto entry = archive.find(code);
        const auto count = recorded->find(code);
        if (entry == archive.end() || count == recorded->end() || damaged.count(code)) continue;
        auto& list = entry->second;
        if (list.size() <= count->second) continue;
        const std::size_t extra = list.size() - count->second;
        list.resize(count->second);
        const auto path = archiveFilePath(code);
        std::error_code ec;
        const auto text = texts.find(code);
        const auto copy = text == texts.end() ? std::nullopt
                                              : platform::Files::keepCopyAside(path, text->second, ".broken", ec);
        writeFile(path, code, platform::propertyListArrayXml(elementsXmlOf(list)));
        platform::console("Archive file " + path.string() + " held " + std::to_string(extra) +
                          " messages of a save that did not reach every language's file; went back to its " +
                          std::to_string(list.size()) +
                          (copy ? ", the file as it was is kept as " + copy->string() : std::string()));
    }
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
        fileTextValid_ = false;
        replaced_ = true;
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
    displayedPopup.reset();
    complicationEntries.clear();
}
