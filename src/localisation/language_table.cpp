/*
 * Turns table text into rows in one pass: each non-empty line is cut at its "@" signs, held
 * against the first line's column count and kept unless its key is empty. Only a pass that reaches
 * the end of the text sorts the rows. Key length is measured in UTF-16 units, not bytes.
 */
#include "localisation/language_table.h"

#include <algorithm>
#include <charconv>

namespace citybus {

namespace {

// A line with n separators gives n + 1 values, empty ones included: "a@@b" gives "a", "" and "b".
std::vector<std::string> splitColumns(std::string_view line) {
  std::vector<std::string> values;
  size_t start = 0;
  while (true) {
    size_t at = line.find('@', start);
    if (at == std::string_view::npos) {
      values.emplace_back(line.substr(start));
      return values;
    }
    values.emplace_back(line.substr(start, at - start));
    start = at + 1;
  }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// "ş" takes two bytes but counts 1; a four-byte character counts 2.
size_t utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // each code point starts with a non-continuation byte
    if (c >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
  }
  return units;
}

LanguageTable parseLanguageTable(std::string_view text) {
  LanguageTable table;
  size_t rowNumber = 0;
  size_t start = 0;
  // After the last line `start` is size + 1, which ends the loop; a start equal to the size yields
  // an empty line, which is skipped.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::vector<std::string> values = splitColumns(line);
    // Counted before the checks below, so left-out rows keep their number.
    ++rowNumber;
    if (rowNumber == 1) {
      table.columns = values.size();
    } else if (values.size() != table.columns) {
      table.fault = "şu satırın sutun sayısı farklı :" + std::to_string(rowNumber) +
                    " standart:" + std::to_string(table.columns) +
                    " osatır:" + std::to_string(values.size());
      return table;
    }
    if (values.front().empty()) {
      table.emptyKeyRows.push_back(rowNumber);
      continue;
    }
    table.rows.push_back(std::move(values));
  }
  std::stable_sort(table.rows.begin(), table.rows.end(),
                   [](const LanguageRow& a, const LanguageRow& b) {
                     return utf16Length(a.front()) > utf16Length(b.front());
                   });
  return table;
}

std::optional<int> parsePercent(std::string_view value) {
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  // from_chars accepts a minus but no plus, so "+80" loses its sign here, while "+-80" keeps it
  // and fails.
  if (value.size() > 1 && value.front() == '+' && value[1] != '-') value.remove_prefix(1);
  int number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Requiring the parse to reach the end turns down values such as "80%".
  if (value.empty() || error != std::errc() || end != value.data() + value.size())
    return std::nullopt;
  return number;
}

}  // namespace citybus
