// `citybus lang check`: the language table against every scene, per language.

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/play_report.h"
#include "game_types/game_types.h"
#include "localisation/table_checker.h"
#include "platform/engine.h"
#include "platform/font_metrics.h"
#include "platform/log.h"

namespace citybus {

namespace {

// A field without a value is left out of the finding, so readers must test for the key. Language 0
// is a real value and is kept, while -1, row 0 and empty strings mean none: the font finding made
// in runCheck comes out with just its kind and message.
nlohmann::json jsonOf(const TableReport& report, const std::string& font) {
  // Made an array explicitly, because a default json value would print as null instead of [] when
  // there are no findings.
  nlohmann::json findings = nlohmann::json::array();
  for (const TableFinding& f : report.findings) {
    nlohmann::json j = {{"kind", f.kind}, {"message", f.message}};
    if (f.language >= 0) j["language"] = f.language;
    if (f.row) j["row"] = f.row;
    if (!f.scene.empty()) j["scene"] = f.scene;
    if (!f.path.empty()) j["path"] = f.path;
    if (!f.text.empty()) j["text"] = f.text;
    if (!f.key.empty()) j["key"] = f.key;
    findings.push_back(std::move(j));
  }
  return {{"table", report.table}, {"font", font},     {"languages", report.languages},
          {"scenes", report.scenes}, {"texts", report.texts}, {"rows", report.rows},
          {"findings", std::move(findings)}};
}

int runCheck(const AppOptions& app, bool json) {
  // Loading the scenes says a lot that is not the table's business, unless asked for.
  log::setEcho(app.verbose ? log::Echo::Everything : log::Echo::Nothing);
  Engine engine(engineOptions(app));
  registerGameTypes(engine.types());

  std::string fontError;
  // A null font does not stop the check: the null pointer is passed on, and the gap is reported as
  // a finding afterwards, which is enough to make the exit status 1.
  std::unique_ptr<FontMetrics> font = FontMetrics::open(fontError);
  TerminalStatus status;
  TableReport report = checkLanguageTable(engine, font.get(),
                                          [&](const std::string& step, size_t done, size_t total) {
                                            status.show("lang check: " + std::to_string(done) +
                                                        "/" + std::to_string(total) + " " + step);
                                          });
  // The status object lives to the end of the function, so its line must be wiped by hand before
  // the results are printed to the same terminal.
  status.clear();
  if (!font) report.findings.push_back({"font", -1, 0, "", "", "", "", fontError +
                                        "; the texts' rectangles were not measured"});

  if (json) {
    std::printf("%s\n", jsonOf(report, font ? font->file() : "").dump().c_str());
  } else {
    for (const TableFinding& f : report.findings) std::printf("%s: %s\n", f.kind.c_str(), f.message.c_str());
    std::string languages;
    for (int k : report.languages) languages += (languages.empty() ? "" : ", ") + std::to_string(k);
    // The string made for the count is a temporary that lives until the end of this statement. Its
    // c_str() must not be kept in a variable first, or it would dangle by the time printf reads
    // it.
    std::printf("%s: %zu rows, languages %s, %zu texts in %zu scenes: %s\n", report.table.c_str(),
                report.rows, languages.empty() ? "none" : languages.c_str(), report.texts,
                report.scenes,
                report.findings.empty()
                    ? "clean"
                    : (std::to_string(report.findings.size()) + " findings").c_str());
  }
  return report.findings.empty() ? 0 : 1;
}

}  // namespace

void addLangCommand(CLI::App& app, AppOptions& options) {
  CLI::App* lang = app.add_subcommand("lang", "the language table");
  // Plain `citybus lang` is refused as a usage error, since there is nothing to do without a
  // sub-command.
  lang->require_subcommand(1);
  CLI::App* check = lang->add_subcommand(
      "check", "check the language table against every scene: column counts, unused keys, "
               "texts no key matches, font sizes and texts that overflow their elements");
  // Shared for the same reason as the other commands' options: the flag is written and read after
  // this function returns.
  auto json = std::make_shared<bool>(false);
  check->add_flag("--json", *json, "print one JSON object");
  check->callback([&options, json] { options.exitCode = runCheck(options, *json); });
}

}  // namespace citybus
