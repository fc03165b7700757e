#pragma once
// The services the main screen and its parts work with, handed to it when
// it is made (the program gives its own; see QLMServices::mainScreen()).

#include <memory>

class GeneralPersistence;
class GeneralPersistenceArchive;
class LocalizationManager;
class NotificationManager;
class SoundManager;
class SpeechManager;

struct QLMMainScreenServices {
    std::shared_ptr<GeneralPersistence> persistence;
    std::shared_ptr<GeneralPersistenceArchive> archive;
    std::shared_ptr<LocalizationManager> localization;
    std::shared_ptr<NotificationManager> notifications;
    std::shared_ptr<SoundManager> sound;
    std::shared_ptr<SpeechManager> speech;
};
