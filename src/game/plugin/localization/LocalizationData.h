// One language of the localisation table: for each column ("Text", "Font", "Sprite", or any
// other name, which holds text), the values by id.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace engine {
class Font;
class Sprite;
}  // namespace engine

namespace OrvPlugin::Localization::CSV {

using LocalizedValue = std::variant<std::string, engine::Font*, engine::Sprite*>;

class LocalizationData {
public:
    /// column name → id → value.
    std::map<std::string, std::map<std::string, LocalizedValue>> data;
    /// The header's language this data was read for; empty when the first block stood in.
    std::string language;

    /// Builds the data for `language` from the table's rows. Throws std::runtime_error naming
    /// the line for a malformed column count, a row too short for the language's block or an
    /// id that occurs twice in one column.
    static LocalizationData Build(const std::vector<std::vector<std::string>>& rows,
                                  const std::string& language);
    /// The language's block number in the header (1 for the first language), 0 when absent.
    static int LanguageIndex(const std::vector<std::string>& header, const std::string& language);
};

}  // namespace OrvPlugin::Localization::CSV
