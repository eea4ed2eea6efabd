// Fuzz target of the localisation table's CSV reader: any bytes must read without a crash, a
// hang or a sanitizer report; and a table read without problems must come back the same when
// written out again with RFC 4180 quoting and read once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/plugin/localization/CsvReader.h"

using OrvPlugin::Localization::CSV::CsvReader;
using OrvPlugin::Localization::CSV::CsvTable;

namespace {
std::string Write(const CsvTable& t) {
    std::string out;
    for (const auto& row : t.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += ',';
            const std::string& cell = row[i];
            // Quote every cell: that also keeps an empty one-cell row from vanishing.
            out += '"';
            for (char c : cell) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CsvTable first = CsvReader::Read(text);
    if (!first.problems.empty()) return 0;
    CsvTable again = CsvReader::Read(Write(first));
    if (!again.problems.empty() || again.rows != first.rows) std::abort();
    return 0;
}
