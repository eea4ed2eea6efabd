// The desktop backend: a resizable window with a vsync'd renderer, the SDL2_mixer sound
// device, mouse and multi-touch input as pointers, and the window events the game cares
// about (back key, pause on focus loss or minimise, quit, resize).
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"

namespace platform::shared {
class RecordingMixer;
class Renderer;
}  // namespace platform::shared

namespace platform::sdl {

class SdlMixer;

/// Which SDL renderer draws the window: a GPU one when the machine has a GPU, else software.
enum class RendererChoice { Automatic, Software, Hardware };
/// Whether the machine has a GPU to draw with (on Linux: a DRM render node).
bool MachineHasGpu();

struct SdlOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    RendererChoice renderer = RendererChoice::Automatic;
    /// No mouse pointer over the window (touch screens).
    bool hideCursor = false;
    /// False: the sound device is never opened (no sound at all); sounds are only counted.
    bool sound = true;
    /// Kiosk: the window's close button does not quit, and the terminal's signals end the
    /// process as they normally would rather than arriving as a close request.
    bool kiosk = false;
    std::string title = "Wobblemart";
    /// Reads "--fullscreen", "--windowed", "--no-vsync", "--renderer=software|hardware" and
    /// "--window-size=WxH"; returns false for anything else, leaving it to the caller.
    bool ParseFlag(std::string_view flag);
};

class SdlBackend final : public engine::IBackend {
public:
    explicit SdlBackend(const SdlOptions& options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// False when the window or its renderer could not be made (logged).
    bool ok() const { return renderer_ != nullptr; }

    void PollEvents(std::vector<engine::InputEvent>& out) override;
    /// Draws, presents and, without vsync, waits out the rest of the frame for the target rate.
    void Render() override;
    void UpdateAudio() override;

    /// Draws the current world into the back buffer and writes it as a PNG.
    bool Screenshot(const std::string& path) override;
    /// Gives the window a new size (window points), as dragging its border would: the game
    /// learns it from the window's own size event.
    void ResizeWindow(int width, int height);
    /// The window's place on the screen (points) and whether it fills the screen; false without
    /// a window.
    bool WindowArea(int& x, int& y, int& width, int& height, bool& fullscreen) const;
    /// True when the window is drawn by SDL's software renderer.
    bool software() const { return software_; }
    shared::Renderer* renderer() { return renderer_.get(); }

    /// Converts an SDL event to engine events (public for tests of the input mapping).
    void Translate(const SDL_Event& e, std::vector<engine::InputEvent>& out);
    /// Where the mouse button state is read on show and focus gain (SDL_GetMouseState; tests
    /// put in a state of their own).
    using MouseStateSource = Uint32 (*)(int* x, int* y);
    void SetMouseStateSource(MouseStateSource source) { mouseState_ = source; }
    /// Where the drawable's pixel size is read (SDL_GetRendererOutputSize; tests of a
    /// high-density screen put in one larger than the window).
    using OutputSizeSource = int (*)(SDL_Renderer* renderer, int* w, int* h);
    void SetOutputSizeSource(OutputSizeSource source) { outputSize_ = source; }

private:
    engine::Vector2 WindowToScreen(float x, float y) const;
    void RefreshScreenSize();
    int FingerSlot(SDL_FingerID id, bool allocate);
    void TranslateMouse(const SDL_Event& e, std::vector<engine::InputEvent>& out);
    void TranslateFinger(const SDL_Event& e, std::vector<engine::InputEvent>& out);
    void TranslateWindow(const SDL_WindowEvent& e, std::vector<engine::InputEvent>& out);
    /// Pauses or resumes the sounds and the game once per change of state.
    void SetPaused(bool paused, std::vector<engine::InputEvent>& out);
    /// A button released while the window was hidden or unfocused sends no event: the press
    /// the game still holds is ended, so the next click starts afresh.
    void ResyncMouseButton(std::vector<engine::InputEvent>& out);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<shared::Renderer> renderer_;
    std::unique_ptr<SdlMixer> sdlMixer_;
    std::unique_ptr<shared::RecordingMixer> fallbackMixer_;
    std::array<SDL_FingerID, 10> fingers_{};
    std::array<bool, 10> fingerUsed_{};
    bool mouseDown_ = false;
    engine::Vector2 mousePosition_{};  // where the last mouse event put the pointer, screen pixels
    MouseStateSource mouseState_ = &SDL_GetMouseState;
    OutputSizeSource outputSize_ = &SDL_GetRendererOutputSize;
    /// Waits for the frame's deadline unless vsync really paces the presents.
    void Pace();

    bool vsync_ = false;
    bool software_ = false;
    Uint64 nextFrame_ = 0;
    Uint64 vsyncStart_ = 0;
    long vsyncFrames_ = 0;
    bool paused_ = false;
};

}  // namespace platform::sdl
