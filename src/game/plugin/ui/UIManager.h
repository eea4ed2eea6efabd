// The plug-in's dialog service: native alerts and consent dialogs, the in-game rate-us dialog
// and the parental check.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "game/plugin/ui/AndroidUI.h"

namespace OrvPlugin::UI {

class UIManager {
public:
    using StringHandler = std::function<void(const std::string&)>;
    using BoolHandler = std::function<void(bool)>;

    UIManager();

    void showDialog(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons, StringHandler handler);
    /// `requestNative` is ignored: the in-game dialog is always used.
    void ShowRateUsDialog(BoolHandler handler, bool requestNative);
    /// The numbers a gate's operand is drawn from: [low, high).
    struct GateRange {
        int low;
        int high;
    };
    /// The parental gate asking for num1 + num2, the numbers written out in words. `handler`
    /// gets true only after the right answer, false when the gate is closed. A question the
    /// gate asked last time (kept in the preferences) is asked with num2 + 1 instead.
    void showParentalDialog(int num1, int num2, BoolHandler handler);
    /// The gate with each number drawn from its range; the question asked last time is never
    /// drawn again (one number is drawn anew from the rest of its range).
    void showParentalDialog(GateRange first, GateRange second, BoolHandler handler);
    /// The stored preference holding the last question asked ("13+19").
    static constexpr const char* LAST_QUESTION = "PARENTAL_GATE_LAST";
    void showConsentDialog(const std::string& serviceUrl, const std::string& privacyUrl,
                           StringHandler handler);
    void showConsentUpdateDialog(const std::string& url, const std::string& status,
                                 StringHandler handler);

    /// Main thread, once per frame (the plug-in front's step): delivers the native answers
    /// that arrived since the last call, in order.
    size_t RunPendingCallbacks() { return mainThread_->RunPending(); }
    const std::shared_ptr<engine::MainThreadQueue>& mainThread() const { return mainThread_; }

    /// "What is twelve plus seven?" in the device language.
    static std::string ParentalQuestion(int num1, int num2);
    /// English words for 0…999 ("nineteen", "forty-two"); digits beyond.
    static std::string NumberInWords(int n);

private:
    std::shared_ptr<engine::MainThreadQueue> mainThread_;

public:
    AndroidUI ui;
};

}  // namespace OrvPlugin::UI
