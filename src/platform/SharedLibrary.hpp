#pragma once
// A system library loaded when it is first needed rather than with the
// program: what only a few runs use (URL fetches) or only after the first
// frame (the sound device, speech) then costs the start nothing. Loaded by
// its soname, kept for the rest of the program; its functions are looked
// up one by one, with their types taken from the library's own header:
//
//   static const Speech speech = [] {
//       Speech s;
//       platform::SharedLibrary library("libespeak-ng.so.1");
//       library.bind(s.synth, "espeak_Synth");   // decltype(&espeak_Synth) synth
//       s.error = library.error();
//       return s;
//   }();

#include <string>

namespace platform {

class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& soname);

    /// Sets `function` to the library's function of that name; a missing
    /// one makes the library unusable (see `error`).
    template <typename Function>
    void bind(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
    }
    /// Empty while the library and every function bound so far were found;
    /// else one line that says what is missing.
    const std::string& error() const { return error_; }

private:
    void* symbol(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
