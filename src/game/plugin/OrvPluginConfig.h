// The plug-in's static configuration. Hosts, the application id and the analytics keys are
// settings (data/config.json, "plugin." and "moreApps."), so tests and builds can point them
// elsewhere; the paths are fixed here.
#pragma once

#include <string>

namespace OrvPlugin {

class OrvPluginConfig {
public:
    /// Analytics keys (20 characters, upper-case letters and digits). Nothing reads them.
    static std::string FLURRY_ANDROID();
    static std::string FLURRY_IOS();
    /// The maker's web server, scheme and host only. Nothing reads it.
    static std::string SERVER_URL();
    static std::string VIDEO_XML_URL();
    static std::string XML_URL();
    static std::string VERSION_URL();
    /// This game's page in the app store.
    static std::string APP_STORE_URL();
    /// The game's own privacy policy (setting "pages.privacyPolicy"), in the language shown.
    static std::string PRIVACY_POLICY_URL();
    /// The page shown instead of one that cannot be loaded (setting "pages.unreachable").
    static std::string UNREACHABLE_PAGE_URL();
    /// A page setting: "file://{data}/…" is a file of the game's data, and "{language}" stands
    /// for the language the texts are shown in (English when the data has no such file).
    static std::string OwnPage(const char* setting);
    static std::string TERMS_OF_SERVICE_URL();
    static constexpr const char* LOCALIZATION_FILE = "localization";
    static constexpr const char* REFERRER_NAME = "Playvale_Supermarket";
};

/// Numbers the plug-in shares.
class Constants {
public:
    /// Pixels per world unit of sprites made from the plug-in's textures.
    static constexpr float PPU = 100.0f;
};

}  // namespace OrvPlugin
