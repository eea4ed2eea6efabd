/*
 * Builds the plug-in's addresses and keys from settings, which are read again on each call, so a
 * changed setting shows at the next one. Catalogue addresses go through InData, which turns the
 * data token into a file URL. The two page addresses go through OwnPage, which also fills in the
 * language and falls back to English for shipped files.
 */
#include "game/plugin/OrvPluginConfig.h"

#include <filesystem>

#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/Utilities.h"
#include "game/plugin/localization/LocalizationManager.h"

namespace OrvPlugin {

namespace {
// A host setting "file://{data}/…" stands for a folder of the game's data, so the shipped
// catalogue is read from disk when no server is set.
const char* const DATA_TOKEN = "file://{data}";
// Replaced only by OwnPage; catalogue addresses keep it as written.
const char* const LANGUAGE_TOKEN = "{language}";

// Made absolute because a file URL cannot carry a path relative to the working directory.
std::filesystem::path DataFolder() {
    return std::filesystem::absolute(engine::Application::dataPath()).lexically_normal();
}

std::string InData(std::string address) {
    const std::string token = DATA_TOKEN;
    if (address.rfind(token, 0) == 0)
        address = Utilities::FileUrl(DataFolder()) + address.substr(token.size());
    return address;
}

// path brings its own leading slash, so the host setting should end without one.
std::string Catalogue(const char* path) {
    return InData(engine::Config::GetString("moreApps.catalogueHost")) + path;
}

/// The language the texts are shown in (the table's name for it), English before the plug-in
/// has read its table.
std::string ShownLanguage() {
    // Asked first because Instance() would create the whole plug-in just to read a language.
    if (!PluginManager::HasInstance()) return "English";
    const auto* l = PluginManager::Instance()->localization();
    return l != nullptr && !l->language.empty() ? l->language : "English";
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop. The searched text must not be empty.
void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string MakerSite(const char* path) {
    return engine::Config::GetString("plugin.makerSite") + path;
}
}  // namespace

std::string OrvPluginConfig::FLURRY_ANDROID() {
    return engine::Config::GetString("plugin.analyticsKeyAndroid");
}
std::string OrvPluginConfig::FLURRY_IOS() {
    return engine::Config::GetString("plugin.analyticsKeyIOS");
}
std::string OrvPluginConfig::SERVER_URL() {
    return engine::Config::GetString("plugin.serverUrl");
}
std::string OrvPluginConfig::VIDEO_XML_URL() {
    return Catalogue("/VideoMoreapps/xmlForVideos/WobblemartAndroid.xml");
}
std::string OrvPluginConfig::XML_URL() {
    return Catalogue("/xmlForThumbs/Playvalesupermarket_Android.xml");
}
std::string OrvPluginConfig::VERSION_URL() {
    return Catalogue("/versionInfo/Playvalesupermarket_Android.txt");
}
std::string OrvPluginConfig::APP_STORE_URL() {
    return engine::Config::GetString("plugin.storeHost") +
           "/store/apps/details?id=" + engine::Config::GetString("plugin.applicationId");
}
std::string OrvPluginConfig::PRIVACY_POLICY_URL() {
    return OwnPage("pages.privacyPolicy");
}
std::string OrvPluginConfig::UNREACHABLE_PAGE_URL() {
    return OwnPage("pages.unreachable");
}

std::string OrvPluginConfig::OwnPage(const char* setting) {
    const std::string configured = engine::Config::GetString(setting);
    const std::string token = DATA_TOKEN;
    // An address outside the data folder gets the language filled in but no check that such a page
    // exists.
    if (configured.rfind(token, 0) != 0) {
        std::string address = configured;
        Replace(address, LANGUAGE_TOKEN, ShownLanguage());
        return address;
    }
    // A shipped page: in the language shown when the game has it, else in English.
    std::string relative = configured.substr(token.size());
    // With "/pages/{language}/privacy.html" and French shown, this tries
    // "/pages/French/privacy.html" and, if that is no file, settles on
    // "/pages/English/privacy.html". The English file is not checked.
    std::string chosen = relative;
    Replace(chosen, LANGUAGE_TOKEN, ShownLanguage());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DataFolder().string() + chosen, ec)) {
        // Starts again from relative, as chosen no longer holds the token.
        chosen = relative;
        Replace(chosen, LANGUAGE_TOKEN, "English");
    }
    return Utilities::FileUrl(DataFolder()) + chosen;
}
std::string OrvPluginConfig::TERMS_OF_SERVICE_URL() {
    return MakerSite("/terms_of_service.php");
}

}  // namespace OrvPlugin
