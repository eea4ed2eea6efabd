#include "game/plugin/OrvPluginConfig.h"

#include "engine/services/Config.h"

namespace OrvPlugin {

namespace {
std::string Catalogue(const char* path) {
    return engine::Config::GetString("moreApps.catalogueHost") + path;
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
