#pragma once
// The services the chat screen works with, handed to it when it is made
// (the program's root gives its own; see QLMServices::chat()), and on from
// it to its coordinators, its bubbles and its clock.

#include <memory>

class GeneralPersistence;
class NotificationManager;
class SoundManager;
class SpeechManager;

struct QLMChatServices {
    std::shared_ptr<GeneralPersistence> persistence;
    std::shared_ptr<NotificationManager> notifications;
    std::shared_ptr<SoundManager> sound;
    std::shared_ptr<SpeechManager> speech;
};
