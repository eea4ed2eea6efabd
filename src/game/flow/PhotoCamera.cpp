/*
 * Saves the screen as a PNG, answers with a flash and a shrinking thumbnail, and thins out the
 * photo folder. TakePhoto does the saving and thinning within one call, then starts the Show
 * routine, which animates over the following frames. While showing_ holds that routine, further
 * taps are ignored. shown_ holds the thumbnail's sprite, and ReleaseShown is where it is given up.
 * NewPhotoPath and IsPhotoName describe one and the same name pattern and must change together,
 * because thinning considers only names that IsPhotoName accepts.
 */
#include "game/flow/PhotoCamera.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/DeviceClock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIActions.h"

ENGINE_REGISTER_COMPONENT(Core::PhotoCamera, "PhotoCamera")

namespace Core {

namespace {

float SmoothStep(float t) {
    // The clamp matters because Show passes times beyond the end of a movement; the result then
    // rests at exactly 1. In between the curve starts and ends gently: 0.25 gives about 0.16 and
    // 0.5 gives 0.5.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return t * t * (3.0f - 2.0f * t);
}

void SetShown(engine::Component* c, bool shown) {
    if (c != nullptr) c->node()->SetActive(shown);
}

}  // namespace

void PhotoCamera::Awake() {
    if (GetComponent<engine::AudioSource>() == nullptr) node()->AddComponent<engine::AudioSource>();
    SetShown(flash.get(), false);
    SetShown(thumbnail.get(), false);
    engine::Resources::SetPhotoFolder(engine::Application::picturesPath());
}

void PhotoCamera::OnDisable() {
    // A scene change or a hidden control ends the flight: the picture goes with it.
    ReleaseShown();
}

void PhotoCamera::ReleaseShown() {
    // The thumbnail lets go before the sprite is released, so it never points at a released one,
    // and a sprite somebody else put there is left alone. Clearing shown_ afterwards makes a
    // second call harmless, which happens when both OnDisable and the end of Show get here.
    if (thumbnail && shown_ && thumbnail->sprite.get() == shown_.get()) thumbnail->sprite = nullptr;
    if (shown_) engine::Sprite::Release(shown_.get());
    shown_ = nullptr;
}

bool PhotoCamera::IsPhotoName(const std::string& name) {
    // "Wobblemart YYYY-MM-DD HH-MM-SS.png", or with " (N)" before ".png".
    static const std::string PREFIX = "Wobblemart ";
    static const std::string SHAPE = "dddd-dd-dd dd-dd-dd";
    // The shortest name is 11 + 19 + 4 = 34 characters. Checking the length first keeps the
    // indexing in the loop within the string.
    if (name.rfind(PREFIX, 0) != 0 || name.size() < PREFIX.size() + SHAPE.size() + 4) return false;
    for (size_t i = 0; i < SHAPE.size(); ++i) {
        const char c = name[PREFIX.size() + i];
        // A 'd' in the shape stands for one digit, and every other character must match itself.
        // Only the form is checked, so a month of 99 would pass. The cast is needed because
        // isdigit is undefined for negative char values.
        if (SHAPE[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != SHAPE[i])
            return false;
    }
    std::string rest = name.substr(PREFIX.size() + SHAPE.size());
    if (rest == ".png") return true;
    if (rest.size() < 8 || rest.rfind(" (", 0) != 0 || rest.substr(rest.size() - 5) != ").png")
        return false;
    // Seven characters surround the number: two in " (" and five in ").png". From " (12).png",
    // nine long, this takes two characters from position 2, which is "12".
    const std::string digits = rest.substr(2, rest.size() - 7);
    return !digits.empty() && digits.size() <= 4 &&
           digits.find_first_not_of("0123456789") == std::string::npos;
}

int PhotoCamera::RemoveOldPhotos(const std::string& folder, int keep, const std::string& spare) {
    namespace fs = std::filesystem;
    struct Photo {
        fs::file_time_type written;
        std::string name;
        fs::path path;
    };
    std::vector<Photo> photos;
    std::error_code ec;
    // A folder that cannot be opened gives an empty walk, and so nothing is removed.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code fileEc;
        if (!IsPhotoName(name) || !entry.is_regular_file(fileEc)) continue;
        // Compares the files themselves rather than the text of their paths, so the spare photo is
        // recognised however its path is spelled.
        if (!spare.empty() && fs::equivalent(entry.path(), spare, fileEc)) continue;
        const auto written = fs::last_write_time(entry.path(), fileEc);
        // A photo whose time cannot be read has no place in the order, so it is neither counted
        // nor removed.
        if (!fileEc) photos.push_back({written, name, entry.path()});
    }
    // The one just written counts among those kept.
    const size_t room = keep > 0 ? static_cast<size_t>(keep) - (spare.empty() ? 0 : 1) : 0;
    // With keep at 100 and a spare photo, room is 99: if 100 others are found, one goes, and 99
    // plus the spare make 100. A keep of 0 or less removes all but the spare.
    if (photos.size() <= room) return 0;
    // Oldest first, as the loop below removes from the front. The name settles equal times, so the
    // order does not depend on how the folder was listed.
    std::sort(photos.begin(), photos.end(), [](const Photo& a, const Photo& b) {
        return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    int removed = 0;
    for (size_t i = 0; i < photos.size() - room; ++i) {
        std::error_code rmEc;
        if (fs::remove(photos[i].path, rmEc)) ++removed;
    }
    return removed;
}

std::string PhotoCamera::NewPhotoPath(const std::string& folder) {
    const std::time_t now = engine::DeviceClock::Now();
    std::tm parts{};
    // This conversion adds no time zone of its own: the stamp shows the time just as the device
    // clock's Now gives it.
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &parts);
    const std::string base = folder + "/Wobblemart " + stamp;
    std::error_code ec;
    std::string path = base + ".png";
    // Photos taken within one second share a stamp, so the second gets " (2)". The bound on n
    // keeps the search from running on, and its numbers stay within the four digits IsPhotoName
    // accepts.
    for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
        path = base + " (" + std::to_string(n) + ").png";
    return path;
}

void PhotoCamera::TakePhoto() {
    if (showing_) return;
    const std::string folder = engine::Application::picturesPath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = NewPhotoPath(folder);
    // The photo is of the room, not of the buttons over it.
    std::vector<engine::Canvas*> hidden;
    // Canvases in world space belong to the room and stay in the picture. Only canvases that are
    // enabled now are noted, so that one already switched off is not switched on afterwards.
    for (const engine::Canvas::Entry& e : engine::Canvas::RootCanvases())
        if (e.canvas->enabled() && e.canvas->renderMode != engine::Canvas::RenderMode::WorldSpace)
            hidden.push_back(e.canvas);
    for (engine::Canvas* c : hidden)
        c->SetEnabled(false);
    engine::IBackend* backend = engine::Engine::Instance().backend();
    // No capture is tried when the folder could not be made; a folder that already exists is no
    // error. The canvases come back below whether or not it worked.
    const bool saved = !ec && backend != nullptr && backend->Screenshot(path);
    for (engine::Canvas* c : hidden)
        c->SetEnabled(true);
    if (auto* source = GetComponent<engine::AudioSource>(); source && shutterSound)
        source->PlayOneShot(shutterSound.get());
    if (saved) {
        lastPhoto_ = path;
        engine::Log::Info("Photo saved: " + path);
        const double keep = engine::Config::GetNumber("photos.keep", KEEP_PHOTOS);
        // The range is checked before the cast, since converting a NaN or a number too large for
        // int is undefined. A setting of 2.7 keeps 2 photos, while 0 or a negative number falls
        // back to KEEP_PHOTOS.
        const int n = RemoveOldPhotos(
            folder,
            std::isfinite(keep) && keep >= 1.0 && keep < 1e6 ? static_cast<int>(keep) : KEEP_PHOTOS,
            path);
        if (n > 0)
            engine::Log::Info("Photo: removed the " + std::to_string(n) + " oldest from " + folder);
    } else {
        engine::Log::Error("Photo: could not be saved in " + folder +
                           (ec ? " (" + ec.message() + ")" : std::string()));
    }
    // A failed photo passes an empty path, so the flash still answers the tap but no thumbnail
    // flies.
    showing_ = StartRoutine(Show(saved ? path : std::string()));
}

// The path is taken by value because the routine runs on after TakePhoto has returned; a reference
// to the caller's temporary would dangle after the first wait.
engine::Routine PhotoCamera::Show(std::string path) {
    engine::Ref<engine::Image> shot = path.empty() ? nullptr : thumbnail.get();
    engine::RectTransform* rt = shot ? shot->GetComponent<engine::RectTransform>() : nullptr;
    engine::Vector2 full;
    if (rt != nullptr) {
        // A sprite of its own, not one cached by the file's path: it goes when it leaves the
        // screen, so a run of many photos holds none of them.
        ReleaseShown();
        int w = 0, h = 0;
        engine::Sprite::ReadPictureSize(path, w, h);
        // A size that could not be read stays at 0 and is raised to 1, so the sprite never gets an
        // empty rectangle.
        shown_ = engine::Sprite::Create(
            path, {0, 0, static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))},
            {0.5f, 0.5f});
        shot->sprite = shown_.get();
        // Pinned to the top right corner; it starts as big as the canvas and shrinks there.
        rt->anchorMin = rt->anchorMax = rt->pivot = {1.0f, 1.0f};
        if (engine::Node* parent = rt->node()->parent()) {
            const engine::Rect r = engine::RectTransform::Resolve(parent).rect;
            full = {r.width, r.height};
        }
        rt->anchoredPosition = {};
        rt->sizeDelta = full;
        SetShown(shot.get(), true);
    }
    SetShown(flash.get(), true);
    // The thumbnail keeps the canvas's proportions: at 1920 by 1080 it ends about 213 wide and 120
    // high. The fixed ratio avoids a division by zero when no height is known.
    const float aspect = full.y > 0.0f ? full.x / full.y : 16.0f / 9.0f;
    const engine::Vector2 small = {THUMBNAIL_HEIGHT * aspect, THUMBNAIL_HEIGHT};
    const engine::Vector2 corner = {-16.0f, -116.0f};  // below the control
    float t = 0.0f;
    // Runs until the longer of the two is done: the flash ends at 0.35 seconds, the flight at 0.5.
    // The references are tested again after each wait, as the objects may have gone in the
    // meantime.
    while (t < FLY_SECONDS || t < FLASH_SECONDS) {
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime;
        if (flash) {
            engine::Color c = flash->color;
            c.a = 1.0f - SmoothStep(t / FLASH_SECONDS);
            flash->color = c;
            if (t >= FLASH_SECONDS) SetShown(flash.get(), false);
        }
        if (shot && rt != nullptr) {
            const float k = SmoothStep(t / FLY_SECONDS);
            // At k = 0 the picture fills the canvas, at 1 it has its small size. The corner offset
            // grows with the same k, so size and place arrive together.
            rt->sizeDelta = full + (small - full) * k;
            rt->anchoredPosition = corner * k;
        }
    }
    SetShown(flash.get(), false);
    if (flash) {
        // Full opacity is put back while the flash is hidden, because the next photo shows it
        // without setting its alpha first.
        engine::Color c = flash->color;
        c.a = 1.0f;
        flash->color = c;
    }
    co_await engine::Seconds{SHOW_SECONDS};
    // Hidden before its sprite is taken away, so the image is not seen empty.
    SetShown(shot.get(), false);
    ReleaseShown();
    // From here a new photo can be taken, about two seconds after the last: the flight plus the
    // stay.
    showing_ = {};
}

void PhotoCamera::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "shutterSound", shutterSound);
    engine::Visit(v, "flash", flash);
    engine::Visit(v, "thumbnail", thumbnail);
}

void PhotoCamera::DumpState(nlohmann::json& out) const {
    out["lastPhoto"] = lastPhoto_;
    // What a check needs of the file: that it is there, a PNG of the screen's size, not empty.
    std::error_code ec;
    const auto bytes = lastPhoto_.empty() ? 0 : std::filesystem::file_size(lastPhoto_, ec);
    // On failure file_size returns the largest value of its type, so the error is turned into 0
    // here.
    out["lastPhotoBytes"] = ec ? 0 : bytes;
    int w = 0, h = 0;
    if (!lastPhoto_.empty()) engine::Sprite::ReadPictureSize(lastPhoto_, w, h);
    out["lastPhotoWidth"] = w;
    out["lastPhotoHeight"] = h;
    out["showing"] = static_cast<bool>(showing_);
}

}  // namespace Core

namespace {
[[maybe_unused]] const bool photoBound = [] {
    // The argument is ignored, and a component that is not a PhotoCamera is passed over.
    engine::UIActions::Register("PhotoCamera", "TakePhoto",
                                [](engine::Component* c, const std::string&) {
                                    if (auto* p = dynamic_cast<Core::PhotoCamera*>(c))
                                        p->TakePhoto();
                                });
    return true;
}();
}  // namespace
