/*
 * Opens a library by soname with dlopen and looks up its functions with dlsym, recording the first
 * failure as one line in error_.
 */
#include "platform/SharedLibrary.hpp"

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const std::string& soname) : soname_(soname) {
    handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = soname + " cannot be loaded (" + (why ? why : "not found") + ")";
    }
}

void* SharedLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    void* found = dlsym(handle_, name);
    // Only the first failure is kept, so error() names what went wrong first; a failed dlopen
    // already set it, and symbol then returns null.
    if (!found && error_.empty()) error_ = soname_ + " has no " + name;
    return found;
}

}  // namespace platform
