#include "game/GeneralPersistenceArchive.hpp"

#include <system_error>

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
    std::string line = "WARNING: archive file ";
    line += path.string();
    line += " could not be read (";
    line += reason;
    std::error_code ec;
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string aside = path.string();
        aside += ".broken";
        if (attempt > 1) aside += "-" + std::to_string(attempt);
        if (std::filesystem::exists(aside, ec)) continue;
        std::filesystem::rename(path, aside, ec);
        if (ec) break;
        line += "); kept as ";
        line += aside;
        platform::console(line);
        return;
    }
    line += ") nor moved aside";
    platform::console(line);
}

/// A failed write leaves the old file in place; the game goes on.
void writeFile(const std::filesystem::path& path, const std::string& code, const std::string& text) {
    std::string error;
    std::string line = "WARNING: archive not saved: ";
    if (path.empty()) {
        line += "no file for ";
        line += code;
        platform::console(line);
    } else if (!platform::writeFileAtomically(path, text, &error)) {
        line += error;
        platform::console(line);
    }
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
    if (!fileTextValid_) fileText_.clear();
    for (const auto& code : TWNStory::languageCodes()) {
        static const std::vector<Element> none;
        const auto entry = archive_->find(code);
        const auto& list = entry == archive_->end() ? none : entry->second;
        auto& text = fileText_[code];
        if (text.count > list.size()) text = FileText{};
        for (; text.count < list.size(); ++text.count)
            text.elementsXml += platform::propertyListArrayElementXml(BKFSerializable::serialize(list[text.count]));
        writeFile(archiveFilePath(code), code, platform::propertyListArrayXml(text.elementsXml));
    }
    fileTextValid_ = true;
}

GeneralPersistenceArchive::Archive GeneralPersistenceArchive::archiveForLanguage() {
    std::lock_guard lock(mutex_);
    return loadedArchive();
}

void GeneralPersistenceArchive::setArchiveForLanguage(Archive archive) {
    std::lock_guard lock(mutex_);
    archive_ = std::move(archive);
    fileTextValid_ = false;
    saveLoadedArchive();
}

void GeneralPersistenceArchive::modifyArchiveForLanguage(const std::function<void(Archive&)>& modification) {
    std::lock_guard lock(mutex_);
    modification(loadedArchive());
    fileTextValid_ = false;
    saveLoadedArchive();
}

void GeneralPersistenceArchive::resetArchive() {
    std::lock_guard lock(mutex_);
    archive_ = Archive{};
    fileTextValid_ = false;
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
    // Both languages' answer and messages go in together and are saved
    // once, so the files never hold half a step.
    std::lock_guard lock(mutex_);
    Archive& archive = loadedArchive();
    for (const auto& code : TWNStory::languageCodes()) {
        if (auto answer = step.answers.find(code); answer != step.answers.end() && answer->second)
            archive[code].push_back(Element::linkAnswer(*answer->second));
        if (auto messages = step.messages.find(code); messages != step.messages.end()) {
            auto& list = archive[code];
            list.insert(list.end(), messages->second.begin(), messages->second.end());
        }
    }
    saveLoadedArchive();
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
        const auto content = platform::readPropertyListFile(path, &error);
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
    platform::serialQueue().async([this, story = std::move(story)]() mutable {
        append(stepOf(*story));
        story.reset();
    });
}

void GeneralPersistenceArchive::queueResetArchive() {
    platform::serialQueue().async([this] { resetArchive(); });
}

void GeneralPersistenceArchive::resetInMemoryState() {
    std::lock_guard lock(mutex_);
    archive_.reset();
    fileText_.clear();
    fileTextValid_ = false;
    displayedPopup.reset();
    complicationEntries.clear();
}
