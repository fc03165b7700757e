#include <cstdio>

#include "platform/Files.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/SettingsStore.hpp"

int main() {
    // The program's shared services. Only here does the settings store open
    // the player's file; tools and tests keep their own.
    auto& settings = platform::SettingsStore::openStandard(platform::Files::dataDirectory() / "settings.plist");
    settings.followApplicationLife(platform::NotificationCenter::defaultCenter());

    std::puts("quillmere: the game's screens are not part of this build yet; "
              "run scripts/test.sh to exercise the story engine and game flow.");
    return settings.flush() ? 0 : 1;
}
