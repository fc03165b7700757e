#pragma once
// The services each sheet besides the chat works with, handed to it when
// it is made (the program gives its own; see QLMServices), each set naming
// only what its sheet uses. The sound manager also plays the sheet's show
// and hide sounds and its buttons' tap sounds.

#include <memory>

class GeneralPersistence;
class GeneralPersistenceArchive;
class LocalizationManager;
class SoundManager;
class SpeechManager;

/// The start sheet and its upload display.
struct QLMButtonSheetServices {
    std::shared_ptr<GeneralPersistence> persistence;
    std::shared_ptr<GeneralPersistenceArchive> archive;
    std::shared_ptr<SoundManager> sound;
    std::shared_ptr<SpeechManager> speech;
};

struct QLMMenuServices {
    std::shared_ptr<GeneralPersistence> persistence;
    std::shared_ptr<LocalizationManager> localization;
    std::shared_ptr<SoundManager> sound;
};

struct QLMPopupServices {
    std::shared_ptr<GeneralPersistence> persistence;
    std::shared_ptr<SoundManager> sound;
    std::shared_ptr<SpeechManager> speech;
};

struct QLMEndServices {
    std::shared_ptr<GeneralPersistence> persistence;
    std::shared_ptr<SoundManager> sound;
};

/// The code entry.
struct QLMCancelTripServices {
    std::shared_ptr<SoundManager> sound;
};

struct QLMCreditsServices {
    std::shared_ptr<SoundManager> sound;
};

struct QLMSwipeServices {
    std::shared_ptr<GeneralPersistence> persistence;
};
