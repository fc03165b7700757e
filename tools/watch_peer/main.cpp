// Plays the watch: connects to the running program's watch socket, shows the
// passages, popups and status the program sends, and sends the answers,
// popup dismissals and state requests a person types.
//
//   qlm_watch_peer [--socket PATH]
//
// Without --socket it connects to "$XDG_RUNTIME_DIR/quillmere-watch.sock".

#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "WatchPeer.hpp"
#include "platform/watch/SocketWatchSession.hpp"
#include "platform/watch/WatchPeerConnection.hpp"

int main(int argc, char** argv) {
    // --socket overrides the default path. Any other argument, or --socket without a path, prints
    // the usage and exits with 2.
    std::optional<std::filesystem::path> path = platform::SocketWatchSession::defaultSocketPath();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--socket" && i + 1 < argc) {
            path = argv[++i];
        } else {
            std::cerr << "usage: qlm_watch_peer [--socket PATH]\n";
            return 2;
        }
    }
    if (!path) {
        std::cerr << "XDG_RUNTIME_DIR is not set; name the socket with --socket PATH\n";
        return 1;
    }
    std::string error;
    auto connection = platform::WatchPeerConnection::connect(*path, &error);
    if (!connection) {
        std::cerr << error << " (is the game running?)\n";
        return 1;
    }
    WatchPeer peer;
    std::cout << "Connected. " << WatchPeer::help() << std::endl;
    // poll waits without a time limit on both the keyboard and the socket, and a failed poll just
    // tries again. Frames from the program are handled before the typed line in the same round, so
    // a command is checked against the latest passage or popup.
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {connection->descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Any event on the socket leads to receive(), and no frame means the link is gone, which
        // ends with status 0.
        if (fds[1].revents) {
            const auto frame = connection->receive();
            if (!frame) {
                std::cout << "The game closed the link." << std::endl;
                return 0;
            }
            for (const auto& line : peer.show(*frame)) std::cout << line << '\n';
            std::cout.flush();
        }
        if (fds[0].revents) {
            std::string line;
            // End of input or "quit" ends with status 0. Empty lines are ignored.
            if (!std::getline(std::cin, line) || line == "quit") return 0;
            if (line.empty()) continue;
            // command overwrites the connect error string with the reason a line is refused.
            const auto frame = peer.command(line, error);
            if (!frame) {
                std::cout << error << std::endl;
            } else if (!connection->send(*frame)) {
                std::cout << "The game closed the link." << std::endl;
                return 0;
            }
        }
    }
}
