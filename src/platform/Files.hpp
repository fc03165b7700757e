#pragma once
// Where the program keeps its files and finds its resources.
//
// - Data directory: $XDG_DATA_HOME/quillmere (default ~/.local/share/quillmere);
//   the settings store keeps its files there.
// - Documents directory: the data directory's "Documents" folder (archive
//   files, a cached story export).
// - Resource directory: $QLM_RESOURCE_DIR when set; otherwise the
//   "resources" folder beside the program's folder (../resources from the
//   executable); otherwise, for an installed program, ../share/quillmere/
//   resources from it; otherwise the source tree's resources/ folder.
//
// Tests point the data directory at a temporary folder with
// setDataDirectoryOverride.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Files {
public:
    Files() = delete;

    static std::filesystem::path dataDirectory();
    static std::filesystem::path documentsDirectory();
    static std::filesystem::path resourceDirectory();
    /// The path of the named resource when that file exists; nothing otherwise.
    static std::optional<std::filesystem::path> resourcePath(const std::string& name);

    /// Moves a file that cannot be used out of the way, for inspection, to
    /// the first free name of "<path><ending>", "<path><ending>-2", …
    /// (never over another file). The new path; nothing when the file could
    /// not be moved, with the reason in `error`.
    /// How a name aside is numbered: the first free one, or one past the
    /// highest number taken (so that numbers follow the order the copies
    /// were made in, for copies of which only the newest are kept).
    enum class Numbering { firstFree, afterHighest };

    static std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, const std::string& ending,
                                                          std::error_code& error,
                                                          Numbering numbering = Numbering::firstFree);

    /// The whole content of a file; nothing when it cannot be opened or read
    /// (a folder at the path, an I/O error), with the reason in `error`.
    /// Never throws.
    static std::optional<std::string> readFile(const std::filesystem::path& path, std::string& error);

    /// Keeps a copy of a file's bytes (as read before it is changed) under
    /// the first free name of "<path><ending>", "<path><ending>-2", … (never
    /// over another file; the file itself stays). The new path; nothing when
    /// no copy could be made, with the reason in `error`.
    static std::optional<std::filesystem::path> keepCopyAside(const std::filesystem::path& path, std::string_view bytes,
                                                              const std::string& ending, std::error_code& error,
                                                              Numbering numbering = Numbering::firstFree);

    /// Removes the older of the copies kept aside for `path` under `ending`
    /// ("<path><ending>", "<path><ending>-2", …, numbered `afterHighest`)
    /// so that the `keep` with the highest numbers remain, with one console
    /// line for each copy removed.
    static void pruneCopiesAside(const std::filesystem::path& path, const std::string& ending, std::size_t keep = 3);

    /// Writes `bytes` over the end of a file from `offset` on, when the file
    /// is `expectedSize` bytes long (as this run last left it; another size
    /// means another writer changed it, and nothing is written), and cuts
    /// the file after them. Gives the open file, for the caller to sync and
    /// close, or -1 with errno set when the file is not as expected (ESTALE)
    /// or a step failed. A failed write leaves the file as it was (room is
    /// taken before anything is written, and what was written over is put
    /// back), except with EIO, when even that failed and the caller must
    /// write the file whole.
    static int writeInPlace(const std::filesystem::path& path, std::uintmax_t expectedSize, std::uintmax_t offset,
                            std::string_view bytes);

    /// Removes the temporary file a safe write of `path` leaves behind when
    /// the program ends inside it ("<path>.tmp", see writeFileAtomically),
    /// saying so on the console. Only for a start, before any write of the
    /// file can be running.
    static void removeStaleTemporary(const std::filesystem::path& path);

    /// Replaces the data directory (tests); nothing restores the XDG rule.
    static void setDataDirectoryOverride(std::optional<std::filesystem::path> directory);
};

}  // namespace platform
