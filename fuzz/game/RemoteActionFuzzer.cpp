#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/QLMRemoteAction.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"
#include "platform/SettingsStore.hpp"
#include "utilities/GeneralPersistence.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A received language is stored: keep the settings in a scratch folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "qlm-fuzz-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    platform::Files::setDataDirectoryOverride(folder);
    platform::SettingsStore::standard().reopen(folder / "settings.plist");
    GeneralPersistence::install(GeneralPersistence::create(platform::SettingsStore::standard()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = platform::parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value || !value->isDictionary()) return 0;
    const auto received = QLMRemoteAction::receiveMessage(*value->dictionary());
    if (received.error) {
        if (received.action.identifier() != QLMRemoteAction::Identifier::none) std::abort();
        return 0;
    }
    const auto again = QLMRemoteAction::receiveMessage(received.action.dictionary());
    if (again.error || !(again.action == received.action)) std::abort();
    return 0;
}
