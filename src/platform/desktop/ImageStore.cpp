#include "platform/desktop/ImageStore.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/Files.hpp"

namespace platform::desktop {

// Copies are deleted, so each surface is destroyed once, by the Bitmap that took it in `load`.
Bitmap::~Bitmap() {
    if (surface) cairo_surface_destroy(surface);
}

ImageStore::ImageStore(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

// Earlier folders win in `find`: QLM_IMAGE_DIR (when set and not empty), then the build-time
// folder when that macro is defined, then the resource directory's images folder, then the
// resource directory itself.
std::vector<std::filesystem::path> ImageStore::defaultFolders() {
    std::vector<std::filesystem::path> folders;
    if (const char* rendered = std::getenv("QLM_IMAGE_DIR"); rendered && *rendered) folders.emplace_back(rendered);
#ifdef QLM_RENDERED_IMAGE_DIR
    folders.emplace_back(QLM_RENDERED_IMAGE_DIR);
#endif
    folders.push_back(Files::resourceDirectory() / "images");
    folders.push_back(Files::resourceDirectory());
    return folders;
}

std::optional<std::filesystem::path> ImageStore::find(const std::string& fileName) const {
    // Names come from the program and its stories: a name that could leave
    // the resource folders is never looked up.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos ||
        fileName.front() == '.')
        return std::nullopt;
    // The error_code overload keeps a missing or unreadable folder from throwing; it counts as a
    // miss and the next folder is tried.
    for (const auto& folder : folders_) {
        std::error_code error;
        auto path = folder / fileName;
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return std::nullopt;
}

std::shared_ptr<const Bitmap> ImageStore::load(const std::filesystem::path& path, double fileScale) const {
    // On failure cairo gives an error surface rather than null, so its status is checked and it is
    // destroyed all the same.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Points are pixels over the file's scale: a 200×100 pixel @2x file becomes 100×50 points, and
    // the device scale makes cairo draw it at that size.
    cairo_surface_set_device_scale(surface, fileScale, fileScale);
    auto image = std::make_shared<Bitmap>();
    image->surface = surface;
    image->width = cairo_image_surface_get_width(surface) / fileScale;
    image->height = cairo_image_surface_get_height(surface) / fileScale;
    return image;
}

std::shared_ptr<const Bitmap> ImageStore::image(std::string_view name, double pixelScale) const {
    // Densities from 1.5 up want 2x: 1.25 gives 1, while 1.5 and 3 give 2. The density is part of
    // the cache key, so 1x and 2x requests for one name are cached apart.
    const int wanted = pixelScale >= 1.5 ? 2 : 1;
    auto key = std::make_pair(std::string(name), wanted);
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    const std::string oneX = key.first + ".png", twoX = key.first + "@2x.png";
    std::shared_ptr<const Bitmap> result;
    // The wanted file comes first and the other is the fallback. Each keeps its own scale, so a 1x
    // file loaded for a 2x request still measures in points.
    const std::pair<const std::string*, double> order[2] = {
        wanted == 2 ? std::make_pair(&twoX, 2.0) : std::make_pair(&oneX, 1.0),
        wanted == 2 ? std::make_pair(&oneX, 1.0) : std::make_pair(&twoX, 2.0)};
    for (const auto& [fileName, scale] : order) {
        if (auto path = find(*fileName)) {
            result = load(*path, scale);
            if (result) break;
        }
    }
    // A miss is cached as null too, so a missing image is not searched for again; `decodedCount`
    // skips these entries.
    cache_.emplace(std::move(key), result);
    return result;
}

namespace {

/// The pixel size a PNG file's header gives, read without decoding it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngPixelSize(const std::filesystem::path& path) {
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type.
    // Width and height follow at bytes 16 and 20 as big-endian 32-bit numbers. A file shorter than
    // 24 bytes fails the read.
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!file.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (std::size_t i = 0; i < 8; ++i)
        if (head[i] != signature[i]) return std::nullopt;
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return std::nullopt;
    // Example: the bytes 00 00 01 F4 give 500.
    auto bigEndian = [&](std::size_t at) {
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 | std::uint32_t{head[at + 2]} << 8 |
               std::uint32_t{head[at + 3]};
    };
    const std::uint32_t width = bigEndian(16), height = bigEndian(20);
    if (width == 0 || height == 0) return std::nullopt;
    return std::make_pair(width, height);
}

}  // namespace

std::optional<Size> ImageStore::sizeOfImage(std::string_view name) const {
    // Layout asks for the sizes of every screen's images, shown or not: the
    // files' headers tell them, and only drawing decodes an image.
    std::lock_guard lock(mutex_);
    const std::string key(name);
    if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
    std::optional<Size> size;
    // Unlike `image`, this tries the 1x file first, and a 2x fallback has its pixels halved: a
    // 300×120 @2x file gives 150×60 points.
    const std::pair<std::string, double> order[2] = {{key + ".png", 1.0}, {key + "@2x.png", 2.0}};
    for (const auto& [fileName, scale] : order) {
        if (const auto path = find(fileName)) {
            if (const auto pixels = pngPixelSize(*path)) {
                size = Size{pixels->first / scale, pixels->second / scale};
                break;
            }
        }
    }
    // A miss is kept as an empty optional, so it is not looked up again.
    sizes_.emplace(key, size);
    return size;
}

std::size_t ImageStore::decodedCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, bitmap] : cache_)
        if (bitmap) ++count;
    return count;
}

}  // namespace platform::desktop
