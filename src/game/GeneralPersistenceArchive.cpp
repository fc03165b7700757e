#include "game/GeneralPersistenceArchive.hpp"

#include <fstream>
#include <cstring>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"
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

/// Writes `bytes` over the end of the file from `offset` on, when the file
/// is `expectedSize` bytes long as this run last left it. Gives the open
/// file, to be synced by the caller, or -1 (nothing is then changed beyond
/// what a whole write replaces).
int writeInPlace(const std::filesystem::path& path, std::uintmax_t expectedSize, std::uintmax_t offset,
                 std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) == expectedSize;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The new text is never shorter than the closing it replaces; trimming
    // only matters for a file that another writer changed meanwhile.
    ok = ok && ::ftruncate(fd, static_cast<off_t>(offset + bytes.size())) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// The complete elements of an array file whose end was cut off (a crash
/// during an append): every element that the file holds whole, or nothing
/// when the file does not begin as an array file of this program.
std::optional<platform::PlistArray> completeElementsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string_view opening = platform::propertyListArrayOpening();
    if (text.compare(0, opening.size(), opening) != 0) return std::nullopt;
    // Every element is a dictionary on its own lines, closed by "\t</dict>"
    // at the start of a line (deeper ones are indented further; texts
    // escape "<").
    static constexpr std::string_view kElementEnd = "\n\t</dict>\n";
    std::size_t end = text.size();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::size_t at = end < kElementEnd.size() ? std::string::npos : text.rfind(kElementEnd, end - kElementEnd.size());
        const std::size_t cut = at == std::string::npos || at < opening.size() - 1 ? opening.size() : at + kElementEnd.size();
        std::string repaired = text.substr(0, cut);
        repaired += platform::propertyListArrayClosing();
        if (auto value = platform::parsePropertyList(repaired); value && value->isArray()) return *value->array();
        if (cut == opening.size()) break;
        end = at + 1;
    }
    return std::nullopt;
}

}  // namespace

GeneralPersistenceArchive& GeneralPersistenceArchive::shared() {
    static GeneralPersistenceArchive* instance = new GeneralPersistenceArchive();
    return *instance;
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
    {
        std::lock_guard lock(mutex_);
        if (!archive_) return;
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
    const std::string_view opening = platform::propertyListArrayOpening();
    const std::string_view closing = platform::propertyListArrayClosing();
    std::vector<std::pair<std::filesystem::path, int>> written;
    bool whole = false;
    for (const auto& code : TWNStory::languageCodes()) {
        auto& text = fileText_[code];
        const std::size_t storedSize = text.elementsXml.size();
        for (const auto& element : added[code])
            text.elementsXml += platform::propertyListArrayElementXml(BKFSerializable::serialize(element));
        text.count += added[code].size();
        const auto path = archiveFilePath(code);
        // A file this run wrote and that holds elements gets only the new
        // elements and the closing, written over its old closing.
        if (text.onDisk && storedSize > 0) {
            if (added[code].empty()) continue;
            std::string tail = text.elementsXml.substr(storedSize);
            tail += closing;
            if (const int fd = writeInPlace(path, opening.size() + storedSize + closing.size(),
                                            opening.size() + storedSize, tail);
                fd >= 0) {
                written.emplace_back(path, fd);
                continue;
            }
        }
        text.onDisk = writeFile(path, code, platform::propertyListArrayXml(text.elementsXml));
    }
    // One sync per append, after both languages' files are written.
    for (auto& [path, fd] : written) {
        if (::fdatasync(fd) != 0) {
            platform::console("WARNING: archive not saved: cannot sync " + path.string() + ": " + std::strerror(errno));
            whole = true;  // the next save writes the files whole
        }
        ::close(fd);
    }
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
    }
    saveLoadedArchive();
}

void GeneralPersistenceArchive::modifyArchiveForLanguage(const std::function<void(Archive&)>& modification) {
    {
        std::lock_guard lock(mutex_);
        modification(loadedArchive());
        fileTextValid_ = false;
    }
    saveLoadedArchive();
}

void GeneralPersistenceArchive::resetArchive() {
    {
        std::lock_guard lock(mutex_);
        archive_ = Archive{};
        fileTextValid_ = false;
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
    // once, so the files never hold half a step.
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
        for (const auto& code : TWNStory::languageCodes()) {
            const auto path = archiveFilePath(code);
            std::error_code ec;
            if (path.empty() || !std::filesystem::exists(path, ec)) continue;
            const std::string aside = path.string() + *suffix;
            std::filesystem::rename(path, aside, ec);
            platform::console(ec ? "WARNING: archive file " + path.string() + " of the unreadable settings could not be moved aside"
                                 : "Archive file " + path.string() + " belongs to the unreadable settings; kept as " + aside);
        }
    }
    Archive archive;
    for (const auto& code : TWNStory::languageCodes()) {
        const auto path = archiveFilePath(code);
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec)) continue;
        std::string error;
        auto content = platform::readPropertyListFile(path, &error);
        if (!content) {
            // Cut short by a crash during an append: the complete elements
            // stay, and the file is written whole again.
            if (auto elements = completeElementsOf(path)) {
                std::string elementsXml;
                for (const auto& value : *elements) elementsXml += platform::propertyListArrayElementXml(value);
                writeFile(path, code, platform::propertyListArrayXml(elementsXml));
                platform::console("Archive file " + path.string() + " ended in an unfinished save; kept its " +
                                  std::to_string(elements->size()) + " complete messages and wrote it again");
                content = platform::PlistValue(std::move(*elements));
            }
        }
        if (!content || !content->isArray()) {
            keepAside(path, content ? "no array" : error);
            continue;
        }
        for (const auto& value : *content->array()) {
            const auto* dictionary = value.dictionary();
            if (!dictionary) continue;
            if (auto element = Element::fromDictionary(dictionary)) archive[code].push_back(std::move(*element));
        }
    }
    return archive;
}

std::filesystem::path GeneralPersistenceArchive::archiveFilePath(const std::string& languageCode) const {
    if (languageCode.empty()) return {};
    for (const char c : languageCode)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {};
    return platform::Files::documentsDirectory() / (kFilePrefix + languageCode);
}

void GeneralPersistenceArchive::queueAppendStoryToArchive(std::shared_ptr<const TWNStory> story) {
    if (!story) return;
    {
        std::lock_guard lock(mutex_);
        appendLocked(stepOf(*story));
    }
    platform::serialQueue().async([this] { saveLoadedArchive(); });
}

void GeneralPersistenceArchive::queueResetArchive() {
    {
        std::lock_guard lock(mutex_);
        archive_ = Archive{};
        fileTextValid_ = false;
    }
    platform::serialQueue().async([this] { saveLoadedArchive(); });
}

void GeneralPersistenceArchive::resetInMemoryState() {
    std::lock_guard fileLock(fileMutex_);
    std::lock_guard lock(mutex_);
    archive_.reset();
    fileText_.clear();
    fileTextValid_ = false;
    displayedPopup.reset();
    complicationEntries.clear();
}
