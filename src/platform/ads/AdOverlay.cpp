/*
 * Shows one advert, a still picture or a video, on top of the game and reports its course to a
 * listener and to tracking addresses. Open builds the overlay from a prefab and announces the
 * start; Update then advances a single clock, elapsed_, from which the video frame, the progress
 * events, the reward, the close button and the countdown all follow. The overlay ends through
 * Close, Release or outside destruction, and done_ makes sure that only the first of these counts.
 */
#include "platform/ads/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render/DynamicImage.h"
#include "engine/scene/Serialization.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/ads/TrackerPool.h"

namespace platform::ads {

// On failure the error text is set, a half-usable instance is destroyed and the listener hears
// nothing. The caller must supply both a listener and trackers, since they are used without a
// test.
AdOverlay* AdOverlay::Open(AdShowing showing, std::string& error) {
    engine::Prefab* prefab = engine::Prefab::Load("AdOverlay");
    engine::Node* root = prefab != nullptr ? engine::Instantiate(prefab) : nullptr;
    engine::Node* close = root != nullptr ? root->Find("AdClose") : nullptr;
    engine::Node* creative = root != nullptr ? root->Find("Creative") : nullptr;
    if (close == nullptr || close->GetComponent<engine::Button>() == nullptr ||
        creative == nullptr || creative->GetComponent<engine::RawImage>() == nullptr) {
        error = "the prefab 'AdOverlay' lacks AdClose (a button) or Creative (a raw image)";
        if (root != nullptr) engine::Object::Destroy(root);
        return nullptr;
    }
    // An interstitial closes the play scene behind it; the advert must outlive that.
    engine::Object::DontDestroyOnLoad(root);
    engine::ImageId frames;
    // A video's own size replaces the one passed in, so Layout later works from the real
    // proportions.
    if (showing.video) {
        frames = engine::DynamicImage::Create(showing.video->width(), showing.video->height());
        showing.width = showing.video->width();
        showing.height = showing.video->height();
    }
    creative->GetComponent<engine::RawImage>()->texture =
        showing.video ? frames.path() : showing.picture;
    if (engine::Node* title = root->Find("Title"))
        if (auto* t = title->GetComponent<engine::Text>()) t->text = showing.title;
    close->SetActive(false);

    auto* overlay = root->AddComponent<AdOverlay>();
    overlay->frames_ = frames;
    // Both times must be read before showing is moved away below. With a duration of 30 inside the
    // limits, a skip offset of 5 gives a close time of 5, while 45 or a negative offset gives 30.
    overlay->duration_ =
        std::clamp(showing.durationSeconds > 0.0 ? showing.durationSeconds : MIN_DURATION,
                   MIN_DURATION, MAX_DURATION);
    // Without a skip offset the advert is closable once it has played through.
    overlay->closeAt_ = showing.skipOffsetSeconds >= 0.0
                            ? std::min(showing.skipOffsetSeconds, overlay->duration_)
                            : overlay->duration_;
    overlay->showing_ = std::move(showing);
    // The button holds a Ref rather than a bare pointer, so a click can test whether the overlay
    // still exists.
    engine::Ref<AdOverlay> ref = overlay;
    close->GetComponent<engine::Button>()->onClick.AddListener([ref] {
        if (ref) ref->Close();
    });
    overlay->Layout();
    overlay->showing_.listener->Opening();
    overlay->showing_.trackers->Fire(overlay->showing_.impressions);
    overlay->Fire("creativeView");
    overlay->Fire("start");
    return overlay;
}

// An event the advert has no entry for is silently ignored.
void AdOverlay::Fire(const std::string& event) {
    auto it = showing_.tracking.find(event);
    if (it != showing_.tracking.end()) showing_.trackers->Fire(it->second);
}

// Fits the advert into the backdrop without distorting it. A 1280 by 720 video in a 1000 by 1000
// area is scaled by 0.78125 to 1000 by 562.5. Without a usable size the previous one stays.
void AdOverlay::Layout() {
    engine::Node* backdrop = node()->Find("Backdrop");
    engine::Node* creative = node()->Find("Creative");
    auto* area = backdrop != nullptr ? backdrop->GetComponent<engine::RectTransform>() : nullptr;
    auto* rect = creative != nullptr ? creative->GetComponent<engine::RectTransform>() : nullptr;
    if (area == nullptr || rect == nullptr || showing_.width <= 0 || showing_.height <= 0) return;
    const engine::Rect r = area->rect();
    const float scale = std::min(r.width / static_cast<float>(showing_.width),
                                 r.height / static_cast<float>(showing_.height));
    if (!(scale > 0.0f) || !std::isfinite(scale)) return;
    rect->sizeDelta = {showing_.width * scale, showing_.height * scale};
}

void AdOverlay::Update() {
    if (done_) return;
    if (modal_.BackKeyDown()) {
        Close();
        return;
    }
    // Unscaled time keeps the advert running even when game time is slowed or paused.
    elapsed_ += engine::Time::unscaledDeltaTime;
    if (showing_.video && engine::VideoPlayer::reproducible()) showing_.video->WaitFor(elapsed_);
    if (showing_.video && showing_.video->FrameAt(elapsed_, frame_, frameNumber_)) {
        engine::DynamicImage::Update(frames_, frame_.data(), showing_.video->width(),
                                     showing_.video->height());
        ++framesShown_;
    }
    Layout();
    const double progress = elapsed_ / duration_;
    static const char* QUARTILES[] = {"firstQuartile", "midpoint", "thirdQuartile"};
    // A loop, because one long frame may pass several marks: a jump from 0.2 to 0.6 fires
    // firstQuartile and midpoint together. It stands before the completion check, so thirdQuartile
    // always precedes complete.
    while (quartiles_ < 3 && progress >= 0.25 * (quartiles_ + 1))
        Fire(QUARTILES[quartiles_++]);
    // The reward is earned here, at the end of playing and not at closing, and completed_ limits
    // it to once.
    if (!completed_ && elapsed_ >= duration_) {
        completed_ = true;
        Fire("complete");
        if (showing_.format == engine::AdFormat::Rewarded)
            showing_.listener->UserEarnedReward({"unlock", 1.0});
    }
    // Only an interstitial closes by itself; a rewarded advert stays up after completion.
    if (completed_ && showing_.format == engine::AdFormat::Interstitial &&
        elapsed_ >= duration_ + AUTO_CLOSE_AFTER) {
        Close();
        return;
    }
    if (!closable_ && elapsed_ >= closeAt_) {
        closable_ = true;
        if (engine::Node* close = node()->Find("AdClose")) close->SetActive(true);
    }
    if (engine::Node* countdown = node()->Find("Countdown"))
        if (auto* t = countdown->GetComponent<engine::Text>()) {
            // Counts down to the close button first, then to the advert's end. With a close time
            // of 5 and a duration of 30, it shows 5 at 0.8 seconds and 25 once the button appears
            // at 5.
            const double left = (closable_ ? duration_ : closeAt_) - elapsed_;
            t->text = left > 0.0 ? std::to_string(static_cast<int>(std::ceil(left))) : "";
        }
}

// done_ is set before anything else, so OnDestroy does not report Closed a second time and a call
// back into Close does nothing.
void AdOverlay::Close() {
    if (done_) return;
    done_ = true;
    Fire(completed_ ? "closeLinear" : "skip");
    Fire("close");
    engine::Object::Destroy(node());
    showing_.listener->Closed();
}

// Ends the overlay quietly: neither the closing events nor the listener's Closed are sent.
void AdOverlay::Release() {
    if (done_) return;
    done_ = true;
    engine::Object::Destroy(node());
}

// Frees the video's image however the overlay ended. If neither Close nor Release ran before, the
// listener still gets its Closed here, though no tracking event is fired.
void AdOverlay::OnDestroy() {
    if (showing_.video) engine::DynamicImage::Destroy(frames_);
    if (done_) return;
    done_ = true;
    showing_.listener->Closed();
}

void AdOverlay::DumpState(nlohmann::json& out) const {
    out["format"] = showing_.format == engine::AdFormat::Rewarded ? "rewarded" : "interstitial";
    out["picture"] = showing_.picture;
    out["elapsed"] = elapsed_;
    out["closable"] = closable_;
    out["completed"] = completed_;
    // Headless runs wait for the decoder, so the count is the same on every run.
    if (showing_.video) out["videoFrames"] = framesShown_;
}

}  // namespace platform::ads
