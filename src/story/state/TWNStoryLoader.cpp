/*
 * Loads story text from a resource file, a cached copy in the documents folder or a URL, and reads
 * it into the loader's story through setCurrentStorySource. The helpers below build and check
 * paths, read files as UTF-8, and copy or remove cached copies, reporting failures on the console
 * instead of throwing. Cached copies are named after the story name or, for downloads, after the
 * URL text itself. Each file-based load ends by deferring its completion to the main loop with a
 * zero delay.
 */
#include "story/state/TWNStoryLoader.hpp"

#include <filesystem>
#include <system_error>

#include "platform/Console.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"
#include "platform/UrlFetch.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "utilities/BKFConvenience.hpp"

namespace fs = std::filesystem;

namespace {

// A zero delay runs the completion on a later main-loop turn instead of inside the caller; an
// empty completion is skipped.
void completeOnMainLoop(TWNStoryLoader::Completion completion) {
    BKFConvenience::delay(0, [completion = std::move(completion)] {
        if (completion) completion();
    });
}

// Strict UTF-8 check: overlong forms, surrogates and code points above 0x10FFFF are rejected. For
// example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 and passes, while ED A0 80 gives 0xD800 and fails.
bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t codePoint;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            codePoint = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            codePoint = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if ((length == 3 && codePoint < 0x800) || (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// A story name stays inside its folder: not absolute, no ".." step, no NUL.
bool staysInside(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    // Splits at each "/" and rejects only a step that is exactly "..": "a/../b" fails, while
    // "a//b", "." and a trailing "/" (an empty last step) pass.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const std::string_view step = std::string_view(name).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (step == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::optional<fs::path> documentsFolder() {
    fs::path folder = platform::Files::documentsDirectory();
    if (folder.empty()) return std::nullopt;
    std::error_code error;
    // A failure to create the folder is ignored here; the later read or write reports it.
    fs::create_directories(folder, error);
    return folder;
}

// The cached copy of a story: "<name>.html" in the documents folder. A name
// with "/" points into folders that are not created, so writing it fails as
// it would on the phone; a name that would leave the folder gives no path.
std::optional<fs::path> cachedCopyPath(const std::string& name) {
    if (!staysInside(name)) return std::nullopt;
    auto folder = documentsFolder();
    if (!folder) return std::nullopt;
    return *folder / (name + ".html");
}

std::optional<fs::path> bundleCopyPath(const std::string& name) {
    // A resource name must be a single step, so any "/" gives no path.
    if (!staysInside(name) || name.find('/') != std::string::npos) return std::nullopt;
    return platform::Files::resourcePath(name + ".html");
}

// The file's text, when it can be read and is valid UTF-8. A file that
// cannot be read (a folder at its path, a failing disk) is said on the
// console; a stored copy (`ours`) is also moved aside, so that the next
// start does not meet it again.
std::optional<std::string> readText(const fs::path& path, bool& readable, bool ours) {
    std::string reason;
    auto text = platform::Files::readFile(path, reason);
    // readable means only that the file could be read: text that is not UTF-8 leaves readable true
    // but returns nothing.
    readable = text.has_value();
    if (!text) {
        std::string line = "Could not read " + path.string() + " (" + reason + ")";
        if (ours) {
            std::error_code error;
            const auto aside = platform::Files::moveAside(path, ".unreadable", error);
            line += aside ? "; kept as " + aside->string() : "; it could not be moved aside";
        }
        platform::console(line);
        return std::nullopt;
    }
    // Invalid UTF-8 is dropped without a console message and without moving the file aside.
    if (!isValidUtf8(*text)) return std::nullopt;
    return text;
}

// The test that decides whether setCurrentStorySource keeps the story it read.
bool usable(const TWNStory& story) { return !story.passages.empty() && !story.firstPassageKey.empty(); }

void copyFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // copy_file with default options fails when the target exists, which is why callers remove the
    // cached copy first.
    fs::copy_file(from, to, error);
    if (error) platform::console("Could not copy " + from.string() + " to " + to.string() + ": " + error.message());
}

void removeFile(const fs::path& path) {
    std::error_code error;
    // fs::remove returns false without an error for a missing file; that case is turned into an
    // error so it is reported as well.
    if (!fs::remove(path, error) && !error) error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (error) platform::console("Could not remove " + path.string() + ": " + error.message());
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it; the object made with new is
// wrapped here instead.
std::shared_ptr<TWNStoryLoader> TWNStoryLoader::create() {
    return std::shared_ptr<TWNStoryLoader>(new TWNStoryLoader());
}

void TWNStoryLoader::setCurrentStorySource(std::string text) {
    // The text is kept as the current source even when it yields no usable story.
    currentStorySource_ = std::move(text);
    TWNStory read = TWNStory::fromSource(currentStorySource_, TWNStory::languageCode());
    // A text without passages or without a first passage is no story.
    if (usable(read))
        story = std::move(read);
    else
        story.reset();
}

void TWNStoryLoader::loadPrebuiltStory(const Completion& completion) {
    // Unlike the other loads, the completion runs at once, before this call returns.
    story = TWNPrebuiltStory::story();
    if (completion) completion();
}

void TWNStoryLoader::loadStoryFromURL(const std::string& urlText, Completion completion) {
    // Held weakly, so a download that outlives the loader drops its result while the completion
    // still runs.
    std::weak_ptr<TWNStoryLoader> weakSelf = weak_from_this();
    platform::UrlFetchOptions options;
    options.timeoutSeconds = downloadTimeoutSeconds;
    platform::UrlFetch::start(
        urlText, options, [](std::function<void()> task) { BKFConvenience::delay(0, std::move(task)); },
        [weakSelf, urlText, completion = std::move(completion)](platform::UrlFetchResult result) mutable {
            if (!result.succeeded() || result.body.empty()) {
                // Neither cached nor taken: the caller tries its next source.
                platform::console("Could not load the story from " + urlText + ": " +
                                  (result.succeeded() ? std::string("empty answer") : result.errorDescription));
            } else if (!isValidUtf8(result.body)) {
                platform::console("Could not load the story from " + urlText + ": the answer is not UTF-8 text");
            } else if (auto self = weakSelf.lock()) {
                // The URL text also serves as the cache name; a URL containing "/" points into
                // folders that do not exist, so the save reports a failure.
                self->setCurrentStorySource(std::move(result.body));
                if (self->story)
                    self->saveStoryToDocuments(urlText, self->currentStorySource_);
                else
                    platform::console("Could not load the story from " + urlText + ": the answer holds no story");
            }
            // Reached on every path, including a failed download and a loader that is gone.
            completeOnMainLoop(std::move(completion));
        });
}

void TWNStoryLoader::loadStoryFromDocuments(const std::string& name, Completion completion) {
    if (auto path = cachedCopyPath(name)) {
        std::error_code error;
        // Without a cached copy the name itself is tried as a URL, and that load runs the
        // completion.
        if (!fs::exists(*path, error)) {
            loadStoryFromURL(name, std::move(completion));
            return;
        }
        bool readable = false;
        auto text = readText(*path, readable, true);
        // A readable file that is not UTF-8 is passed on as an empty text.
        if (readable) setCurrentStorySource(text.value_or(std::string()));
    }
    completeOnMainLoop(std::move(completion));
}

void TWNStoryLoader::saveStoryToDocuments(const std::string& name, const std::string& text) {
    auto path = cachedCopyPath(name);
    if (!path) {
        platform::console("Could not save the story \"" + name + "\": not a file name");
        return;
    }
    // A name with "/" points into folders that are not there; they are not
    // made for it.
    std::error_code missing;
    if (!fs::is_directory(path->parent_path(), missing)) {
        platform::console("Could not write " + path->string() + ": " +
                          std::make_error_code(std::errc::no_such_file_or_directory).message());
        return;
    }
    // Written beside the old copy and moved over it, so that an interrupted
    // write never leaves half a story behind.
    std::string error;
    if (!platform::writeFileAtomically(*path, text, &error))
        platform::console("Could not write " + path->string() + ": " + error);
}

void TWNStoryLoader::loadStoryFromBundle(const std::string& name, Completion completion) {
    if (auto bundle = bundleCopyPath(name)) {
        bool readable = false;
        if (auto text = readText(*bundle, readable, false)) setCurrentStorySource(std::move(*text));
        // The cached copy is replaced by the resource file even when reading it failed; removing a
        // cached copy that does not exist is reported on the console.
        if (auto cached = cachedCopyPath(name)) {
            removeFile(*cached);
            copyFile(*bundle, *cached);
        }
    }
    completeOnMainLoop(std::move(completion));
}

void TWNStoryLoader::loadStory(const std::string& name, bool force, Completion completion) {
    if (auto cached = cachedCopyPath(name)) {
        std::error_code error;
        const bool hasCachedCopy = fs::exists(*cached, error);
        // Without force an existing cached copy is kept and only read.
        if (force || !hasCachedCopy) {
            if (auto bundle = bundleCopyPath(name)) {
                bool readable = false;
                if (auto text = readText(*bundle, readable, false)) setCurrentStorySource(std::move(*text));
                // A forced load replaces the cached copy.
                if (hasCachedCopy) removeFile(*cached);
                copyFile(*bundle, *cached);
            }
        }
        bool readable = false;
        // The cached copy is read last in every case, so a successful read here decides the story;
        // a failed read leaves the story from the resource file in place.
        if (auto text = readText(*cached, readable, true)) setCurrentStorySource(std::move(*text));
    }
    completeOnMainLoop(std::move(completion));
}
