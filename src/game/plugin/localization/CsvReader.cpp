#include "game/plugin/localization/CsvReader.h"

namespace OrvPlugin::Localization::CSV {

CsvTable CsvReader::Read(std::string_view text) {
    CsvTable table;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.empty()) return table;

    std::vector<std::string> row;
    std::string cell;
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    auto endCell = [&] {
        row.push_back(std::move(cell));
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        table.rows.push_back(std::move(row));
        row.clear();
    };
    while (i < n) {
        // One cell per turn; `i` is at the cell's first character.
        if (text[i] == '"') {
            const int startLine = line;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = text[i];
                if (c == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (c == '\n') ++line;
                cell += c;
                ++i;
            }
            if (!closed) {
                table.problems.push_back({startLine, "a quoted cell is never closed"});
                endRow();
                return table;
            }
            // RFC 4180 allows nothing between a closing quote and the separator; keep it.
            if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                table.problems.push_back({line, "text after a closing quote"});
                while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                    cell += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                cell += text[i++];
        }
        if (i >= n) break;
        const char sep = text[i++];
        if (sep == ',') {
            endCell();
            // A comma at the very end still opens one last, empty cell.
            if (i >= n) {
                endRow();
                return table;
            }
            continue;
        }
        if (sep == '\r' && i < n && text[i] == '\n') ++i;
        ++line;
        endRow();
        if (i >= n) return table;  // a final line break ends the last record, no empty row
    }
    endRow();
    return table;
}

}  // namespace OrvPlugin::Localization::CSV
