#pragma once
// The program's images, loaded from PNG files by name. Each image exists at
// 1x ("name.png") and at 2x ("name@2x.png"); the store picks the one that
// suits the pixel density it draws for (2x from a density of 1.5 up) and
// falls back to the other when only one exists. A loaded surface carries its
// scale as cairo's device scale, so it always draws at its size in points.
// A missing or unreadable file gives no image: callers draw nothing.
//
// The store is also the view layer's image lookup in the program: the
// names it can read are the images that exist, at their 1x size.

#include <cairo.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Image.hpp"

namespace platform::desktop {

struct Bitmap {
    cairo_surface_t* surface = nullptr;  // owned
    double width = 0, height = 0;        // in points
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();
};

class ImageStore final : public ImageLookup {
public:
    /// Looks in the folders in order; the first that holds the name wins.
    explicit ImageStore(std::vector<std::filesystem::path> folders);

    /// The named image for drawing at the given pixel density; nothing when
    /// no file of that name can be read. Results (and misses) are cached.
    std::shared_ptr<const Bitmap> image(std::string_view name, double pixelScale) const;
    /// The image's size in points from its file's header (nothing decoded).
    std::optional<Size> sizeOfImage(std::string_view name) const override;
    /// How many images have been decoded so far.
    std::size_t decodedCount() const;

    /// The resource folders the program itself uses: the build tree's
    /// rendered images when known, then the resource directory.
    static std::vector<std::filesystem::path> defaultFolders();

private:
    std::optional<std::filesystem::path> find(const std::string& fileName) const;
    std::shared_ptr<const Bitmap> load(const std::filesystem::path& path, double fileScale) const;

    std::vector<std::filesystem::path> folders_;
    mutable std::mutex mutex_;  // the view layer may ask from any thread
    mutable std::map<std::pair<std::string, int>, std::shared_ptr<const Bitmap>> cache_;
    mutable std::map<std::string, std::optional<Size>, std::less<>> sizes_;
};

}  // namespace platform::desktop
