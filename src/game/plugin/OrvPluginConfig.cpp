/*
 * Builds the plug-in's addresses and keys from settings read at each call; nothing is kept here
 * between calls. Catalogue files take their host through one helper that can point it at local
 * data, the maker's pages through another. Host and path are joined without a separator, so a host
 * setting that ends in a slash would give a double slash.
 */
#include "game/plugin/OrvPluginConfig.h"

#include <filesystem>

#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "game/plugin/Utilities.h"

namespace OrvPlugin {

namespace {
// A host setting "file://{data}/…" stands for a folder of the game's data, so the shipped
// catalogue is read from disk when no server is set.
std::string Catalogue(const char* path) {
    std::string host = engine::Config::GetString("moreApps.catalogueHost");
    const std::string token = "file://{data}";
    if (host.rfind(token, 0) == 0)
        host = Utilities::FileUrl(
                   std::filesystem::absolute(engine::Application::dataPath()).lexically_normal()) +
               host.substr(token.size());
    return host + path;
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
    return MakerSite("/kids_privacy_policy.php");
}
std::string OrvPluginConfig::TERMS_OF_SERVICE_URL() {
    return MakerSite("/terms_of_service.php");
}

}  // namespace OrvPlugin
