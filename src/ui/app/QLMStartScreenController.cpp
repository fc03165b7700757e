#include "ui/app/QLMStartScreenController.hpp"

#include "utilities/BKFConvenience.hpp"

void QLMStartScreenController::viewDidLoad() {
    auto self = shared_from_this();
    BKFConvenience::delay(0, [self, this] {
        if (performMain_) performMain_();
    });
}
