/*
 * Keeps the handles dlopen returns in call order and looks names up in that same order, so the
 * first library opened wins when two export the same name.
 */
#include "platform/desktop/SharedLibrary.h"

#include <dlfcn.h>

namespace platform::desktop {

bool SharedLibraries::Open(const std::string& soname, std::string& error) {
    // Local: their symbols never stand in for another library's.
    void* h = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        // dlerror may return null, which a std::string cannot be assigned from.
        const char* why = dlerror();
        error = why != nullptr ? why : ("cannot load " + soname);
        return false;
    }
    handles_.push_back(h);
    return true;
}

void* SharedLibraries::Symbol(const char* name, std::string& error) const {
    for (void* h : handles_)
        if (void* p = dlsym(h, name)) return p;
    error = std::string("no symbol ") + name;
    return nullptr;
}

}  // namespace platform::desktop
