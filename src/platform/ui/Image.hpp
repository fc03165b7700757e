#pragma once
// Images by name. The view layer only knows an image's name and size; the
// installed lookup says which names exist (the desktop window installs one
// over the rendered art, tests an ImageTable). A missing image is reported
// once per name on the console and shows nothing.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.hpp"

namespace platform {

struct Image {
    std::string name;
    Size size;

    /// The image of that name, or nothing (with one console line per
    /// missing name) when the lookup does not know it.
    static std::optional<Image> named(std::string_view name);
    bool operator==(const Image&) const = default;
};

class ImageLookup {
public:
    virtual ~ImageLookup() = default;
    /// The size of the named image in points, or nothing when there is none.
    virtual std::optional<Size> sizeOfImage(std::string_view name) const = 0;
};

/// A fixed table of names and sizes.
class ImageTable final : public ImageLookup {
public:
    ImageTable() = default;
    ImageTable(std::initializer_list<std::pair<const std::string, Size>> entries) : sizes_(entries) {}
    void add(std::string name, Size size) { sizes_[std::move(name)] = size; }
    std::optional<Size> sizeOfImage(std::string_view name) const override;

private:
    std::map<std::string, Size, std::less<>> sizes_;
};

/// Installs the lookup (null: an empty table) and forgets which missing
/// names were already reported.
void setImageLookup(std::shared_ptr<ImageLookup> lookup);

}  // namespace platform
