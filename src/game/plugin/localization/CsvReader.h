// Comma-separated tables (RFC 4180): cells split by commas, records by CRLF or LF; a cell in
// double quotes may hold commas, line breaks and doubled quotes; a UTF-8 byte-order mark at
// the start is skipped. Reading never fails: what cannot be read as written is kept as text
// and reported as a problem, so the caller decides whether the table is usable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace OrvPlugin::Localization::CSV {

struct CsvProblem {
    int line = 0;  // 1-based line of the text where the problem starts
    std::string what;
};

struct CsvTable {
    std::vector<std::vector<std::string>> rows;
    std::vector<CsvProblem> problems;
};

class CsvReader {
public:
    static CsvTable Read(std::string_view text);
};

}  // namespace OrvPlugin::Localization::CSV
