#pragma once
// Obtains the text of a Twine export and keeps the story read from it. The
// sources: the built-in content, a resource file "<name>.html", a cached
// copy "<name>.html" in the documents folder, and a URL (fetched on a worker
// thread; the result is taken up on the main run loop).
//
// Every loading operation runs its completion exactly once: the built-in
// source at once, the others on the main run loop after their work. A load
// that gives no usable story (no text, a failed download, a text without
// passages or without a first passage) leaves `story` empty, so the caller
// goes on to the next source.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "story/state/TWNStory.hpp"

class TWNStoryLoader : public std::enable_shared_from_this<TWNStoryLoader> {
public:
    using Completion = std::function<void()>;

    /// A loader lives in a shared pointer: a pending download refers to it
    /// weakly and drops its result when the loader is gone.
    static std::shared_ptr<TWNStoryLoader> create();

    const std::string& currentStorySource() const { return currentStorySource_; }
    /// Stores the text and reads the story from it in the current language.
    void setCurrentStorySource(std::string text);

    std::optional<TWNStory> story;

    void loadPrebuiltStory(const Completion& completion);
    void loadStoryFromURL(const std::string& urlText, Completion completion);
    void loadStoryFromDocuments(const std::string& name, Completion completion);
    void saveStoryToDocuments(const std::string& name, const std::string& text);
    void loadStoryFromBundle(const std::string& name, Completion completion);
    void loadStory(const std::string& name, bool force, Completion completion);

    /// The time a download may take, in seconds.
    static constexpr double downloadTimeoutSeconds = 5.0;

private:
    TWNStoryLoader() = default;
    std::string currentStorySource_;
};
