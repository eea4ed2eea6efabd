/*
 * Parses the table text and holds two views of it: the current language, and English as the
 * fallback that lookups search second. The constructor, when given a table, and UseLanguage both
 * go through Read, which rebuilds the language list and both views and sets isReady; while that is
 * false, lookups return the caller's default at once. Labels already filled keep their old text
 * after UseLanguage until LocalizedText::RefreshAll runs.
 */
#include "game/plugin/localization/LocalizationManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/PlayerPrefs.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/localization/CsvReader.h"

namespace OrvPlugin::Localization::CSV {

LocalizationManager::LocalizationManager()
    : LocalizationManager(engine::Resources::LoadText(OrvPluginConfig::LOCALIZATION_FILE),
                          StartLanguage()) {}

std::string LocalizationManager::StartLanguage() {
    if (engine::Config::Has("language")) return engine::Application::systemLanguage();
    const std::string chosen = engine::PlayerPrefs::GetString(KEY_LANGUAGE);
    return chosen.empty() ? engine::Application::systemLanguage() : chosen;
}

bool LocalizationManager::UseLanguage(const std::string& lang) {
    if (std::find(languages.begin(), languages.end(), lang) == languages.end()) return false;
    // Copied before Read clears languages, since lang may refer to an element of that very list.
    // The reported set is then emptied so that gaps in the new language are logged afresh.
    language = lang;
    reported_.clear();
    Read(table_);
    engine::Log::Info("Localization: texts now in " + language);
    return true;
}

LocalizationManager::LocalizationManager(const std::optional<std::string>& table,
                                         const std::string& lang)
    : language(lang) {
    // A missing table is not an error: every lookup gives the caller's default.
    if (table) {
        // The text is kept so that UseLanguage can parse it again without loading the resource.
        table_ = *table;
        Read(table_);
    }
}

void LocalizationManager::Read(const std::string& text) {
    CsvTable table = CsvReader::Read(text);
    try {
        // A single problem rejects the whole table: the throw lands in the catch below, as do the
        // errors from Build.
        if (!table.problems.empty())
            throw std::runtime_error("line " + std::to_string(table.problems.front().line) + ": " +
                                     table.problems.front().what);
        // Column 0 is skipped, and so are empty header cells: the header row ",English,,German"
        // gives English and German.
        languages.clear();
        if (!table.rows.empty())
            for (size_t i = 1; i < table.rows.front().size(); ++i)
                if (!table.rows.front()[i].empty()) languages.push_back(table.rows.front()[i]);
        auto device =
            std::make_shared<LocalizationData>(LocalizationData::Build(table.rows, language));
        localizationData_2 = device;
        if (language == "English") {
            defLocalizationData = device;
        } else {
            defLocalizationData =
                std::make_shared<LocalizationData>(LocalizationData::Build(table.rows, "English"));
            if (device->language.empty())
                engine::Log::Info("Localization: the table has no " + language +
                                  " texts; its first language stands in");
        }
        isReady = true;
    } catch (const std::exception& e) {
        // This also drops what an earlier successful Read had set, and a device view stored just
        // before the English build threw, so no lookup sees half a table.
        localizationData_2.reset();
        defLocalizationData.reset();
        isReady = false;
        engine::Log::Error(std::string("Localization: the table '") +
                           OrvPluginConfig::LOCALIZATION_FILE + "' is not usable (" + e.what() +
                           "); every text falls back to its default");
    }
}

// Get is const, so the set that remembers keys such as "Text/title" is mutable.
void LocalizationManager::ReportMissing(const std::string& id, const std::string& column) const {
    // Once per id and column: labels are looked up again and again.
    if (!reported_.insert(column + "/" + id).second) return;
    engine::Log::Info("Localization: no " + column + " for '" + id + "' in " + language +
                      " or English; the default is used");
}

std::string LocalizationManager::GetText(const std::string& id, const std::string& defValue) const {
    return Get<std::string>(id, defValue, "Text");
}

engine::Font* LocalizationManager::GetFont(const std::string& id, engine::Font* defValue) const {
    return Get<engine::Font*>(id, defValue, "Font");
}

engine::Sprite* LocalizationManager::GetSprite(const std::string& id,
                                               engine::Sprite* defValue) const {
    return Get<engine::Sprite*>(id, defValue, "Sprite");
}

}  // namespace OrvPlugin::Localization::CSV
