/*
 * Keeps one process-wide lookup and the set of missing names already reported, both behind one
 * mutex. Image::named asks the lookup and logs a miss only the first time that name is missed.
 * setImageLookup swaps the lookup and clears the set, so misses are reported afresh.
 */
#include "platform/ui/Image.hpp"

#include <mutex>
#include <set>

#include "platform/Console.hpp"

namespace platform {

namespace {
struct LookupState {
    std::mutex mutex;
    // Starts as an empty table, so there is always a lookup to ask.
    std::shared_ptr<ImageLookup> lookup = std::make_shared<ImageTable>();
    std::set<std::string, std::less<>> reported;
};
LookupState& lookupState() {
    static LookupState state;
    return state;
}
}  // namespace

std::optional<Size> ImageTable::sizeOfImage(std::string_view name) const {
    const auto it = sizes_.find(name);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

std::optional<Image> Image::named(std::string_view name) {
    auto& state = lookupState();
    std::shared_ptr<ImageLookup> lookup;
    {
        std::lock_guard lock(state.mutex);
        // Copying the pointer under the lock lets the query run unlocked while a concurrent swap
        // cannot destroy this lookup.
        lookup = state.lookup;
    }
    if (auto size = lookup->sizeOfImage(name)) return Image{std::string(name), *size};
    bool first = false;
    {
        std::lock_guard lock(state.mutex);
        // emplace reports true only on the first insertion of a name, so repeated misses print
        // once.
        first = state.reported.emplace(name).second;
    }
    if (first) console("Image not found: \"" + std::string(name) + "\"");
    return std::nullopt;
}

void setImageLookup(std::shared_ptr<ImageLookup> lookup) {
    auto& state = lookupState();
    std::lock_guard lock(state.mutex);
    // A null argument becomes an empty table, keeping the lookup non-null.
    state.lookup = lookup ? std::move(lookup) : std::make_shared<ImageTable>();
    state.reported.clear();
}

}  // namespace platform
