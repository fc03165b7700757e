#pragma once
// One copy of the program per data folder.
//
// The first copy holds a lock on a file in the data folder (flock: the
// kernel lets go of it when the copy ends, however it ends, so a killed
// copy leaves no lock behind) and listens on a private Unix socket in
// $XDG_RUNTIME_DIR (mode 0600; a peer of another user is refused by its
// credentials). A later copy finds the lock taken, hands its arguments over
// that socket and ends. A socket file a killed copy left is replaced.
//
// Hand-over: "QLM-ARGS 1\n" and the arguments, each ended by a zero byte;
// at most kMaxArguments arguments and kMaxBytes bytes in all. The first copy
// answers "ok\n" once the arguments are queued for its main loop. A request
// with more than that is not taken, but the copy still comes forward and
// answers "too long\n"; a later start whose arguments do not fit hands over
// none and says so.
//
// The running copy serves every connection at once, each with a whole
// deadline (kConnectionDeadline by default): a peer that sends slowly or
// never finishes is cut off then and holds no later start up. Lines about
// refused peers are written at most once a second, with a count.
//
// On a data folder where the lock file cannot be made or opened for writing
// (a read-only file system), the lock is taken on the file opened for
// reading when it exists; otherwise the hand-over socket alone keeps a second
// copy away. `dataFolderReadOnly` then tells the program to play without
// saving.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class RunLoop;
}  // namespace platform


namespace platform::desktop {

class SingleInstance {
public:
    static constexpr std::size_t kMaxArguments = 16;
    static constexpr std::size_t kMaxBytes = 16 * 1024;
    static constexpr std::chrono::milliseconds kConnectionDeadline{2000};
    /// Connections served at once; a further one pushes out the oldest.
    static constexpr std::size_t kMaxConnections = 16;

    /// What the bytes of a hand-over (as received, whole) ask for.
    struct Request {
        enum class Problem { none, notAHandOver, malformed, tooLong };
        Problem problem = Problem::none;
        std::vector<std::string> arguments;  ///< only without a problem
    };
    static Request parseRequest(std::string_view bytes);

    enum class Outcome {
        first,       ///< this is the one copy; `handOver` receives later arguments
        handedOver,  ///< another copy runs and took the arguments
        failed,      ///< another copy runs but could not be reached; see `error`
    };

    /// Takes the lock of `dataFolder`, or hands `arguments` to the copy that
    /// holds it. `runtimeFolder` holds the socket ($XDG_RUNTIME_DIR; empty:
    /// no hand-over, later copies only learn that one runs).
    static std::unique_ptr<SingleInstance> start(const std::filesystem::path& dataFolder,
                                                 const std::filesystem::path& runtimeFolder,
                                                 const std::vector<std::string>& arguments, Outcome& outcome,
                                                 std::string& error);
    /// The socket of a data folder's copy.
    static std::filesystem::path socketPath(const std::filesystem::path& dataFolder,
                                            const std::filesystem::path& runtimeFolder);
    /// Whether a copy holds the lock of the data folder now.
    static bool isRunning(const std::filesystem::path& dataFolder);

    /// The lock could not be made or opened for writing: the data folder is
    /// read-only (or not ours to write), and the program plays without saving.
    bool dataFolderReadOnly() const { return readOnly_; }

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// Starts taking hand-overs: each arrives on `loop` as the arguments of
    /// another start. Refused peers and bad messages are named in one
    /// console line each and change nothing.
    void listen(RunLoop& loop, std::function<void(std::vector<std::string>)> handOver,
                std::chrono::milliseconds deadline = kConnectionDeadline);
    /// Takes no more hand-overs (later starts then wait for the lock's end
    /// and report that the copy does not answer). The lock stays held.
    void stopListening();

private:
    SingleInstance() = default;
    struct Listener;
    int lockFd_ = -1;
    bool readOnly_ = false;
    std::filesystem::path socketPath_;
    std::shared_ptr<Listener> listener_;
};

/// Sends the arguments to the copy listening at `socket`; false with the
/// reason in `error` when it does not take them. Arguments that do not fit a
/// hand-over are left out (the copy still comes forward): true, and `note`
/// says so.
bool handArgumentsOver(const std::filesystem::path& socket, const std::vector<std::string>& arguments,
                       std::string& error, std::string* note = nullptr);

}  // namespace platform::desktop
