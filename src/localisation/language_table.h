#pragma once
// The language table: one row per piece of text, one "@"-separated column per language, the
// base language's text (the key) in column 0 and a "font_size" row of percentages.
//
// Every CR and every LF ends a line, and lines of length 0 are skipped, so CR LF reads like LF.
// Values stand exactly as written: no quoting, no trimming. The first non-empty line fixes the
// column count; a line with another count stops the load.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace citybus {

using LanguageRow = std::vector<std::string>;

struct LanguageTable {
  std::vector<LanguageRow> rows;
  // The column count of the first row (the number of languages, the base one included); 0 for
  // a table without rows.
  size_t columns = 0;
  // Why the load stopped, with the row that stopped it; the rows before it are kept, unsorted.
  std::optional<std::string> fault;
  // Rows (counted among the non-empty lines from 1) left out for an empty key, which would
  // match every text.
  std::vector<size_t> emptyKeyRows;
};

// Parses the table and, unless the load stopped, sorts its rows by key length, longest first;
// keys of equal length keep the table's order.
LanguageTable parseLanguageTable(std::string_view text);

// The length of UTF-8 text in UTF-16 code units.
size_t utf16Length(std::string_view utf8);

// The "font_size" value as a whole percentage: a decimal integer with an optional sign and
// blanks around it. Nothing when it is not such a number or lies outside an int.
std::optional<int> parsePercent(std::string_view value);

}  // namespace citybus
