#pragma once
// The launch screen: it moves on to the main screen on the next turn of the
// main loop after its view has loaded.

#include <functional>

#include "platform/ui/ViewController.hpp"

class QLMStartScreenController : public platform::ViewController {
public:
    /// `performMain` replaces this screen with the main screen.
    explicit QLMStartScreenController(std::function<void()> performMain) : performMain_(std::move(performMain)) {}

protected:
    void viewDidLoad() override;

private:
    std::function<void()> performMain_;
};
