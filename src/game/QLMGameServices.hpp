#pragma once
// The services the game flow works with, handed to it when it is made (the
// program's root gives its own; see QLMServices::game()).

#include <memory>

class GeneralPersistence;
class GeneralPersistenceArchive;
class LocalizationManager;
class NotificationManager;
class QLMWatchLink;

struct QLMGameServices {
    std::shared_ptr<GeneralPersistence> persistence;
    std::shared_ptr<GeneralPersistenceArchive> archive;
    std::shared_ptr<LocalizationManager> localization;
    std::shared_ptr<NotificationManager> notifications;
    /// The game flow's remote player reaches the watch through it; empty:
    /// no watch.
    std::shared_ptr<QLMWatchLink> watchLink;
};
