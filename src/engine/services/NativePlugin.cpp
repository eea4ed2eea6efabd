/*
 * Looks up native classes through one replaceable finder and counts every attempt, failed ones
 * included. Replacing the finder or resetting the bridge raises a generation number, so a caller
 * can tell that a cached handle came from an earlier finder.
 */
#include "engine/services/NativePlugin.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
struct BridgeState {
    NativeBridge::ClassFinder finder;
    int lookups = 0;
};
// Kept outside BridgeState because Reset replaces that whole object, and a generation that went
// back to 0 could match an old handle.
int bridgeGeneration = 0;
BridgeState& B() {
    static BridgeState state;
    return state;
}
}  // namespace

INativeClass* NativeBridge::FindClass(const std::string& className) {
    BridgeState& b = B();
    ++b.lookups;
    INativeClass* c = b.finder ? b.finder(className) : nullptr;
    if (c == nullptr) Log::Error("Native bridge: no class " + className);
    return c;
}

void NativeBridge::SetClassFinder(ClassFinder finder) {
    B().finder = std::move(finder);
    ++bridgeGeneration;
}

std::string NativeBridge::CurrentActivity() {
    return "wobblemart.MainActivity";
}

int NativeBridge::classLookups() {
    return B().lookups;
}

int NativeBridge::generation() {
    return bridgeGeneration;
}

void NativeBridge::Reset() {
    B() = BridgeState{};
    ++bridgeGeneration;
}

}  // namespace engine
