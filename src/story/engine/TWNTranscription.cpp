#include "story/engine/TWNTranscription.hpp"

namespace TWNTranscription {

double delaySeconds(double seconds) {
    return seconds;
}

double waitMinutes(double minutes, const std::string&) {
    return minutes;
}

}  // namespace TWNTranscription
