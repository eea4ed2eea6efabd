/*
 * Turns the parsed rows of the localisation table into one language's values by column and id. The
 * first row names the languages; the second holds the column count n followed by the n column
 * names; each later row is an id followed by one block of n cells per language. LanguageIndex
 * finds the block and Build copies it.
 */
#include "game/plugin/localization/LocalizationData.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "engine/render/Font.h"
#include "engine/render/Sprite.h"

namespace OrvPlugin::Localization::CSV {

namespace {
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which bytes of non-ASCII
    // text can be where char is signed.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// Blank cells are not counted, and the first filled cell is the label of the id column. A header
// of "Id", "English", "", "", "French" gives 1 for English and 2 for French.
int LocalizationData::LanguageIndex(const std::vector<std::string>& header,
                                    const std::string& language) {
    int k = 0;
    for (const std::string& cell : header) {
        if (cell.empty()) continue;
        if (k > 0 && SameIgnoringCase(cell, language)) return k;
        ++k;
    }
    return 0;
}

LocalizationData LocalizationData::Build(const std::vector<std::vector<std::string>>& rows,
                                         const std::string& language) {
    if (rows.size() < 2) throw std::runtime_error("the table has no column header (line 2)");
    LocalizationData out;
    int k = LanguageIndex(rows[0], language);
    if (k > 0) out.language = language;
    // An unknown language reads the first block, but out.language stays empty so that the caller
    // can tell.
    if (k <= 0) k = 1;

    const std::vector<std::string>& columns = rows[1];
    int n = 0;
    const std::string& count = columns.empty() ? std::string() : columns[0];
    auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    // The whole cell must be the number, so "3x" is refused, and a count of 3 needs at least 4
    // cells in this row.
    if (ec != std::errc() || end != count.data() + count.size() || n < 1 ||
        static_cast<size_t>(n) + 1 > columns.size())
        throw std::runtime_error("line 2: '" + count +
                                 "' is not a column count that the header can hold");
    // Indexing creates an empty map for each column, even one that gets no values.
    for (int c = 1; c <= n; ++c)
        out.data[columns[static_cast<size_t>(c)]];

    // With n = 3 and k = 2 this is 1 + 3 * 1 = 4, so the block covers cells 4 to 6.
    const size_t first = 1 + static_cast<size_t>(n) * static_cast<size_t>(k - 1);
    for (size_t r = 2; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        if (row.empty() || row[0].empty()) continue;
        if (row.size() < first + static_cast<size_t>(n))
            throw std::runtime_error("line " + std::to_string(r + 1) + " ('" + row[0] +
                                     "') has too few cells for the language's block");
        for (int c = 0; c < n; ++c) {
            const std::string& cell = row[first + static_cast<size_t>(c)];
            // An empty cell stores nothing, which lets a lookup go on to the English data.
            if (cell.empty()) continue;
            const std::string& column = columns[static_cast<size_t>(c) + 1];
            auto& byId = out.data[column];
            if (byId.count(row[0]) != 0)
                throw std::runtime_error("line " + std::to_string(r + 1) + ": id '" + row[0] +
                                         "' occurs twice in column " + column);
            // Fonts and sprites that fail to load, and placeholder sprites, are left out for the
            // same reason.
            if (column == "Font") {
                if (engine::Font* f = engine::Font::Load(cell)) byId.emplace(row[0], f);
            } else if (column == "Sprite") {
                engine::Sprite* s = engine::Sprite::Load(cell);
                if (s != nullptr && !s->placeholder) byId.emplace(row[0], s);
            } else {
                byId.emplace(row[0], cell);
            }
        }
    }
    return out;
}

}  // namespace OrvPlugin::Localization::CSV
