/*
 * After the view loads, runs performMain on a zero delay, skipped if the controller is gone by
 * then.
 */
#include "ui/app/QLMStartScreenController.hpp"

#include "utilities/BKFConvenience.hpp"

void QLMStartScreenController::viewDidLoad() {
    BKFConvenience::delay(0, [weak = weak_from_this(), this] {
        if (const auto self = weak.lock(); self && performMain_) performMain_();
    });
}
