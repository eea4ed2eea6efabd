// Localised texts, fonts and sprites by id, from the shipped table "localization". A lookup
// tries the device language, then English, then the caller's default.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/plugin/localization/LocalizationData.h"

namespace OrvPlugin::Localization::CSV {

class LocalizationManager {
public:
    /// The stored preference of the language a grown-up chose on the parents' page.
    static constexpr const char* KEY_LANGUAGE = "LANGUAGE";

    /// Loads the text resource "localization" and reads it for `StartLanguage()`.
    LocalizationManager();
    /// Reads the given table text (none: no table) for `language`; for tests and tools.
    LocalizationManager(const std::optional<std::string>& table, const std::string& language);

    /// The language to start in: the setting "language" when given (the command line, a kiosk's
    /// settings), else the grown-ups' stored choice, else the device language.
    static std::string StartLanguage();
    /// Reads the table again for `lang` (one of `languages`); false, changing nothing, for a
    /// language the table does not have.
    bool UseLanguage(const std::string& lang);

    std::string GetText(const std::string& id, const std::string& defValue) const;
    engine::Font* GetFont(const std::string& id, engine::Font* defValue) const;
    engine::Sprite* GetSprite(const std::string& id, engine::Sprite* defValue) const;

    /// The general lookup: T is std::string, engine::Font* or engine::Sprite*.
    template <class T>
    T Get(const std::string& id, T defValue, const std::string& column) const {
        if (!isReady) return defValue;
        for (const LocalizationData* d : {localizationData_2.get(), defLocalizationData.get()}) {
            if (d == nullptr) continue;
            auto col = d->data.find(column);
            if (col == d->data.end()) continue;
            auto it = col->second.find(id);
            if (it == col->second.end()) continue;
            if (const T* v = std::get_if<T>(&it->second)) return *v;
        }
        ReportMissing(id, column);
        return defValue;
    }

    /// The device language's data and the English data (the same object for English).
    std::shared_ptr<const LocalizationData> localizationData_2;
    std::shared_ptr<const LocalizationData> defLocalizationData;
    bool isReady = false;
    /// The language the table was read for.
    std::string language;
    /// The table's languages, in the order of its columns (its language header).
    std::vector<std::string> languages;

private:
    void Read(const std::string& text);
    std::string table_;
    void ReportMissing(const std::string& id, const std::string& column) const;
    mutable std::set<std::string> reported_;
};

}  // namespace OrvPlugin::Localization::CSV
