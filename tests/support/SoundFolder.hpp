#pragma once
// A fresh sounds folder that holds an empty ".wav" file for every sound
// effect (and, when asked, every mood); it is the folder searched for sound
// files for the life of the object.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "audio/AudioFileLookup.hpp"
#include "audio/SoundEffect.hpp"
#include "support/TemporaryDirectory.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/Mood.hpp"

class SoundFolder {
public:
    enum class Contents { Effects, EffectsAndMoods };

    explicit SoundFolder(Contents contents) {
        for (auto effect : allCases<SoundEffect>()) touch(std::string(soundEffectFileName(effect)) + ".wav");
        if (contents == Contents::EffectsAndMoods)
            for (auto mood : allCases<Mood>()) touch(rawString(mood) + ".wav");
        setAudioFileDirectory(directory_.path());
    }
    ~SoundFolder() { setAudioFileDirectory(std::nullopt); }
    SoundFolder(const SoundFolder&) = delete;
    SoundFolder& operator=(const SoundFolder&) = delete;

    const std::filesystem::path& path() const { return directory_.path(); }
    /// Makes an empty file of that name in the folder.
    void touch(const std::string& name) const { std::ofstream(path() / name) << ""; }
    /// The ".wav" file of a base name in the folder.
    std::filesystem::path file(std::string_view baseName) const { return path() / (std::string(baseName) + ".wav"); }

private:
    TemporaryDirectory directory_;
};
