// A shared library opened at run time, on first use, instead of being linked: the libraries
// that only some runs need (video decoding, bundles) and the dozens they pull in are then not
// loaded, relocated and kept resident by every start of the game.
#pragma once

#include <string>
#include <vector>

namespace platform::desktop {

/// A set of libraries opened together, never closed: threads of theirs (decoders) may outlive
/// any owner, and unloading them at exit would buy nothing.
class SharedLibraries {
public:
    /// Opens one library by its file name (a soname such as "libzip.so.4"); false, with the
    /// loader's reason in `error`, when it cannot be loaded.
    bool Open(const std::string& soname, std::string& error);
    /// The address of `name` in the first opened library that has it; null (and the name in
    /// `error`) when none has.
    void* Symbol(const char* name, std::string& error) const;
    /// Sets `out` to the function `name`; false when no opened library has it.
    template <class F>
    bool Get(const char* name, F*& out, std::string& error) const {
        out = reinterpret_cast<F*>(Symbol(name, error));
        return out != nullptr;
    }

private:
    std::vector<void*> handles_;
};

}  // namespace platform::desktop
