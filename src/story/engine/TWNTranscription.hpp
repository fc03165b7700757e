#pragma once
// While the source printer prints the story, a delay or a wait that the
// second language leaves without a value (-1) takes the value printed for
// the same passage in the first language ("DE").

#include <string>

namespace TWNTranscription {
/// The seconds a delay's source form prints.
double delaySeconds(double seconds);
/// The minutes a wait link's source form prints.
double waitMinutes(double minutes, const std::string& linkedPassageKey);
}  // namespace TWNTranscription
