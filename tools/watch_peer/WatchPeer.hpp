#pragma once
// What the watch peer tool shows of what the program sends and what it
// sends for what a person types:
//
//   answer N     answer with the offered answer N (from 0)
//   dismiss N    dismiss the popup shown with its button N (from 0)
//   state        ask for the current state
//
// Everything it sends names the watch as its sender and carries neither
// interface texts nor a language, so the program keeps its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/watch/WatchFrame.hpp"
#include "story/engine/TWNLink.hpp"

class WatchPeer {
public:
    /// Lines for the person about a received frame; remembers the offered
    /// answers and the popup for later commands.
    std::vector<std::string> show(const platform::WatchFrame& frame);
    /// The frame to send for a typed line; nothing (and why) for a line
    /// that is no command or does not fit what is on screen.
    std::optional<platform::WatchFrame> command(const std::string& line, std::string& error);
    static std::string help();

private:
    std::vector<std::string> showAction(const platform::PlistDictionary& body);

    std::vector<TWNLink> links_;
    std::string popupKey_;
    std::int64_t popupButtons_ = 0;
    std::int64_t nextId_ = 1;
};
