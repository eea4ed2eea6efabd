// The grown-ups' corner of the start screen: its small control opens the parental gate, and
// behind it the parents' page (that nothing personal leaves the device, the sound switch and
// volume, the language, tidying up the rooms, forgetting everything stored, quitting, the
// privacy policy, and the store links, each behind the gate again).
#pragma once

#include "engine/core/Component.h"
#include "engine/services/Application.h"
#include "engine/ui/Toggle.h"

namespace Core {

class ParentsCorner : public engine::Component {
public:
    /// The control: the gate, then the page.
    void Open();
    void Awake() override;
};

class ParentsPage : public engine::Component {
public:
    static constexpr const char* KEY_SOUND_ON = "SOUND_ON";
    /// The volume a grown-up chose, 0.1…1 in tenths.
    static constexpr const char* KEY_VOLUME = "SOUND_VOLUME";
    static constexpr float VOLUME_STEP = 0.1f;

    engine::Ref<engine::Toggle> soundToggle;

    void SetSound(bool on);
    /// One step softer or louder, kept in the preferences.
    void VolumeDown();
    void VolumeUp();
    /// The table's previous or next language (its columns, in order), kept in the preferences;
    /// every label on screen changes at once.
    void PreviousLanguage();
    void NextLanguage();
    /// After the gate: erases everything the game stored (`ForgetStoredState`); the control
    /// then says so.
    void ForgetEverything();
    /// The user folder's stored state goes: the preferences, the kept rooms, the copies of
    /// pictures and catalogues, downloaded bundles. Photos stay: they are the family's, in its
    /// pictures folder. The run goes on with the settings' defaults.
    static void ForgetStoredState();
    /// The game manager's rate-us dialog; choosing to rate counts it, then the store page opens
    /// after the gate.
    void RateGame();
    /// The game manager's promotion: the sibling game's store page after the gate.
    void OtherGame();
    /// The game's privacy policy in the web view, after the gate; it closes with this page.
    void OpenPrivacyPolicy();
    /// Puts every room back as the scene has it; the control then says so.
    void TidyUp();
    /// Ends the game, in kiosk mode too: the page is behind the parental gate. (Not offered
    /// in the browser, where the tab is closed instead.)
    void QuitGame();
    void Close();

    /// The stored sound switch (on unless a grown-up switched it off) and volume, applied to the
    /// listener.
    static void ApplyStoredSound();
    /// The stored volume, 0.1…1 (1 when none is stored or it is out of range).
    static float StoredVolume();

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void StepVolume(int steps);
    void StepLanguage(int steps);
    /// The labels this page writes itself: the volume and the language's own name.
    void ShowChoices();
    void SetLabel(const char* path, const std::string& id, const std::string& fallback);

    engine::ModalToken modal_;
};

}  // namespace Core
