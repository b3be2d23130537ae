// CGATS.17 text files as Argyll writes and reads them: .ti1 charts, .ti3
// readings, .cal calibrations. A file holds one or more tables, each an
// identifier line ("CTI3"), keyword lines, a data format (the field names)
// and its data rows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvctl {

struct CgatsTable {
    std::string identifier;                                     // "CTI1", "CTI3", "CAL", ...
    std::vector<std::pair<std::string, std::string>> keywords;  // in file order, values unquoted
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;  // each as many values as fields

    // The column of a field, matched exactly as Argyll spells it.
    std::optional<std::size_t> Field(const std::string& name) const;
    std::optional<std::string> Keyword(const std::string& name) const;
};

// Every table of a file. InputError (naming sourceName and the line) when a
// table is malformed: no data format, a row with the wrong number of values,
// NUMBER_OF_FIELDS or NUMBER_OF_SETS not matching what follows, an
// unterminated quote or section.
std::vector<CgatsTable> ParseCgats(const std::string& text, const std::string& sourceName);

// One table as text; values that are not plain words are quoted. Keywords
// outside CGATS's standard set are declared with KEYWORD first, as Argyll
// does.
std::string WriteCgats(const CgatsTable& table);

}  // namespace kelvctl
