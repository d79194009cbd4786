// What `citybus` says when something is wrong: the line it prints, the JSON's reason, the exit
// status, for each kind of broken input.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/citybus_process.h"
#include "support/content_dir.h"

namespace {

namespace fs = std::filesystem;

// Every "{dir}" of `text` as the scratch folder.
std::string at(const std::string& text, const std::string& dir) {
  // The path contains no escape handling, so each "{dir}" becomes the folder's plain text, as the
  // command prints it.
  std::string out = text;
  // The next search starts behind the folder just put in, so a folder whose own name held "{dir}"
  // would not be replaced again and again. The 5 is the length of "{dir}".
  for (size_t i = out.find("{dir}"); i != std::string::npos; i = out.find("{dir}", i + dir.size()))
    out.replace(i, 5, dir);
  return out;
}

// Holds the store's write lock as another program writing to it would.
std::shared_ptr<void> holdStore(const std::string& file) {
  // The connection has to stay open for as long as the lock is wanted, so the caller gets it as an
  // owning pointer.
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
  // write and leave the store free until then.
  EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closing the connection rolls the open transaction back, which frees the lock. The deleter goes
  // along when the pointer is converted to shared_ptr<void>, so the caller needs no knowledge of
  // SQLite.
  return std::shared_ptr<sqlite3>(db, [](sqlite3* d) { sqlite3_close(d); });
}

// One kind of broken input with what is expected of it. The expected texts may hold "{dir}", since
// the scratch folder is known only once a run starts; at() fills it in just before comparing.
struct Broken {
  const char* what;
  // Makes the broken input in the scratch folder; the arguments, and what must live while
  // they run.
  std::function<std::vector<std::string>(const ContentDir&, std::shared_ptr<void>&)> make;
  // The same status is expected with and without --json.
  int status;
  std::string printed;  // a part of stdout without --json; "" when nothing is printed there
  std::string said;     // a part of stderr
  std::string result;   // the JSON's result
  std::string reason;   // a part of the JSON's reason
};

TEST(BrokenInput, SaysWhatWentWrongInTheLineTheJsonAndTheExitStatus) {
  // Expected in both the summary line and the JSON's reason. The part after the file's name is the
  // place inside the JSON: the first object's first component, its "type".
  const std::string menuFault =
      "scene \"0-Menu\" failed to load: {dir}/broken/scenes/0-Menu.json:/objects/0/components/0/"
      "type: unknown component type \"NoSuch\"";
  // The part in brackets is SQLite's own message for a lock it could not get.
  const std::string lockedStore =
      "the store could not be written: cannot save to \"{dir}/data/store.db\" (database is "
      "locked)";
  // Each `make` starts from an empty scratch folder and is called twice, once for each output
  // form, so it must build all it needs every time.
  const std::vector<Broken> cases = {
      {"a content fault",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // The smallest content that reaches the fault: a build of one scene, whose single object
         // has a component of a type nobody registered.
         d.write("broken/build.json", R"({"scenes": ["0-Menu"]})");
         d.write("broken/scenes/0-Menu.json",
                 R"({"objects": [{"name": "A", "components": [{"type": "NoSuch"}]}]})");
         return {"--data-dir", d.path("data"), "--content", d.path("broken"), "autoplay",
                 "--mission", "1"};
       },
       3, "mission 1: failed, gold 2000 -> 2000; " + menuFault + "\n",
       "error: scene \"0-Menu\" failed to load:", "failed", menuFault},
      // Found as soon as the city has no bus, not when the time limit has long passed.
      {"a missing bus template",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // Starting from a full copy of the real content leaves the removed template as the only
         // thing wrong, and the real folder is not touched.
         fs::copy(CITYBUS_CONTENT_DIR, d.path("content"), fs::copy_options::recursive);
         fs::remove(d.path("content/templates/bus_modern.json"));
         return {"--data-dir", d.path("data"), "--content", d.path("content"), "autoplay",
                 "--mission", "1"};
       },
       3,
       "; template \"bus_modern\" failed to load: "
       "{dir}/content/templates/bus_modern.json: cannot be read",
       "error: template \"bus_modern\" failed to load:", "failed",
       "template \"bus_modern\" failed to load"},
      // The run's reason is the content's fault as the loader recorded it, whatever errors were
      // logged before it (here the language table's, which the menu meets first).
      {"a missing bus template, after an error of the language table",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // Two files are missing here. The text looked for on stderr is the language table's
         // error, while the reason must still name the template, so the two columns differ on
         // purpose.
         fs::copy(CITYBUS_CONTENT_DIR, d.path("content"), fs::copy_options::recursive);
         fs::remove(d.path("content/templates/bus_modern.json"));
         fs::remove(d.path("content/text/languages.txt"));
         return {"--data-dir", d.path("data"), "--content", d.path("content"), "autoplay",
                 "--mission", "1"};
       },
       3,
       "; template \"bus_modern\" failed to load: "
       "{dir}/content/templates/bus_modern.json: cannot be read",
       "error: language table: ", "failed",
       "template \"bus_modern\" failed to load"},
      {"a missing content folder",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // Nothing creates "nowhere". As no run begins, there is no summary line, and the empty
         // `printed` demands an empty stdout.
         return {"--data-dir", d.path("data"), "--content", d.path("nowhere"), "autoplay",
                 "--mission", "1"};
       },
       3, "", "citybus autoplay: there is no content folder \"{dir}/nowhere\"\n", "failed",
       "there is no content folder \"{dir}/nowhere\""},
      {"a store another program holds",
       [](const ContentDir& d, std::shared_ptr<void>& hold) -> std::vector<std::string> {
         // This first run makes the data folder and the store while nobody holds it. It has to
         // come before the lock: SQLite does not create missing folders, and setting a profile
         // would itself need to write.
         EXPECT_EQ(runCitybus(d.path(), {"--data-dir", d.path("data"), "profile", "set", "Mine", "1"})
                       .status,
                   0);
         // Handed out through `hold`, because a local would be closed on return, before the
         // command under test has started.
         hold = holdStore(d.path("data/store.db"));
         // The mission itself is won and only its saving fails, so the result stays "won" while
         // the exit status is 4.
         return {"--data-dir", d.path("data"), "autoplay", "--mission", "1", "--verbose"};
       },
       4, "; " + lockedStore + "\n", "kazandın", "won", lockedStore},
      {"a data folder that is a file",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // An empty file stands where the data folder should be.
         d.write("file", "");
         return {"--data-dir", d.path("file"), "autoplay", "--mission", "1"};
       },
       4, "",
       "citybus autoplay: the profile cannot be kept: \"{dir}/file\" is a file, not a folder\n",
       "refused", "\"{dir}/file\" is a file"},
      {"a data folder under a file",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // Here the file is the parent of the data folder, so the folder cannot be created; the
         // message must name both paths.
         d.write("file", "");
         return {"--data-dir", d.path("file/data"), "autoplay", "--mission", "1"};
       },
       4, "", "\"{dir}/file/data\" lies under \"{dir}/file\", a file\n", "refused",
       "lies under \"{dir}/file\""},
      {"a store that is a folder",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // The data folder is usable this time, but a folder sits at the store's own path.
         fs::create_directories(d.path("data/store.db"));
         return {"--data-dir", d.path("data"), "autoplay", "--mission", "1"};
       },
       4, "", "\"{dir}/data/store.db\" is not a file\n", "refused", "store.db\" is not a file"},
      {"a locked mission, with the global options after the sub-command",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // No profile is made first, so the run meets a fresh one, on which mission 5 is not open
         // yet.
         return {"autoplay", "--mission", "5", "--data-dir", d.path("data"), "--seed", "7"};
       },
       2, "", "citybus autoplay: mission 5 is locked on this profile", "locked",
       "mission 5 is locked"},
      {"a locked free map",
       [](const ContentDir& d, auto&) -> std::vector<std::string> {
         // This relies on a fresh profile too; the message tells which mission opens the map.
         return {"--data-dir", d.path("data"), "autoplay", "--free-map", "1"};
       },
       2, "", "free map 1 opens with mission 5", "locked", "opens with mission 5"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    // The two forms are separate runs, as stdout carries either the summary line or the JSON
    // object.
    for (bool json : {false, true}) {
      SCOPED_TRACE(json ? "--json" : "a summary line");
      // A new folder for each run, so nothing left by the run without --json can change the one
      // with it.
      ContentDir scratch;
      const std::string dir = scratch.path();
      // Stays empty except in the case that locks the store. It is declared after `scratch` and so
      // is destroyed before it, closing the store before its folder goes.
      std::shared_ptr<void> hold;
      std::vector<std::string> args = c.make(scratch, hold);
      // Appended last, so it always follows the sub-command.
      if (json) args.push_back("--json");
      Outcome o = runCitybus(dir, args);
      // The command has ended, so the lock has done its work and is let go before the checks, some
      // of which can leave the test early.
      hold.reset();
      EXPECT_EQ(o.status, c.status) << o.out << o.err;
      EXPECT_NE(o.err.find(at(c.said, dir)), std::string::npos) << o.err;
      if (!json) {
        // An empty string is found in any text, so a search would pass whatever was printed;
        // silence needs its own comparison.
        if (c.printed.empty())
          EXPECT_EQ(o.out, "");
        else
          EXPECT_NE(o.out.find(at(c.printed, dir)), std::string::npos) << o.out;
        continue;
      }
      // With exceptions off, bad text gives a discarded value, which is not an object, so the next
      // check fails and shows the output. Anything printed around the object fails in the same
      // way.
      auto j = nlohmann::json::parse(o.out, nullptr, false);
      ASSERT_TRUE(j.is_object()) << o.out;
      EXPECT_EQ(j["result"], c.result);
      // Asserted rather than expected, because reading a null reason as a string would throw
      // below.
      ASSERT_TRUE(j["reason"].is_string()) << o.out;
      EXPECT_NE(j["reason"].get<std::string>().find(at(c.reason, dir)), std::string::npos)
          << j["reason"];
    }
  }
}

// Arguments that cannot be accepted end with status 64, apart from the statuses 2 to 4 used above
// for content, store and locked maps.
TEST(BrokenInput, AUsageErrorSaysTheRangeInWordsAndExitsSixtyFour) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Most ranges are tried just outside an end, such as 0 and 31 for 1 to 30. 18446744073709551616
  // is one more than 64 bits hold, and 1e39 is more than a float holds, yet both must be quoted
  // back as typed.
  const std::vector<Case> cases = {
      {{"autoplay", "--mission", "0"}, "citybus: --mission must be 1 to 30, not \"0\"\n"},
      {{"autoplay", "--mission", "31"}, "--mission must be 1 to 30, not \"31\""},
      {{"autoplay", "--mission", "two"}, "--mission must be 1 to 30, not \"two\""},
      {{"autoplay", "--free-map", "4"}, "--free-map must be 1 to 3"},
      {{"autoplay", "--free-map", "1", "--stops", "0"}, "--stops must be 1 to 1000"},
      {{"autoplay", "--free-mode", "--seconds", "nan"},
       "--seconds must be a number of seconds above 0 and at most 3600, not \"nan\""},
      {{"autoplay", "--free-mode", "--seconds", "1e39"}, "at most 3600, not \"1e39\""},
      {{"autoplay", "--free-mode", "--seconds", "-5"}, "above 0 and at most 3600, not \"-5\""},
      {{"autoplay", "--free-mode", "--seed", "-1"},
       "--seed must be a whole number from 0 to 18446744073709551615, not \"-1\""},
      {{"--seed", "18446744073709551616", "autoplay", "--free-mode"},
       "not \"18446744073709551616\""},
      {{"validate", "--jobs", "0"}, "--jobs must be 1 to 256"},
      {{"validate", "--free-map-stops", "1001"}, "--free-map-stops must be 1 to 1000"},
      {{"autoplay"}, "one of --mission, --free-map or --free-mode"},
      {{"autoplay", "--mission", "1", "--free-mode"}, "--mission excludes --free-mode"},
      {{"autoplay", "--fast"}, "--fast"},
      {{"profile"}, "subcommand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ContentDir scratch;
    // The data folder comes first, so it reaches the command as a global option even in the row
    // that is only "profile".
    std::vector<std::string> args = {"--data-dir", scratch.path("data")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = runCitybus(scratch.path(), args);
    EXPECT_EQ(o.status, 64) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    // The refusal has to come before anything is written: the data folder named in the arguments
    // must not even have been created.
    EXPECT_FALSE(fs::exists(scratch.path("data")));
  }
}

TEST(BrokenInput, EverySubCommandTakesTheGlobalOptionsAfterIt) {
  ContentDir scratch;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string data = scratch.path("data");
  // The rows fail for want of a profile or of content, not with 64, which shows that the options
  // behind the sub-command were accepted and used.
  for (const Case& c :
       {Case{{"profile", "show", "--verbose", "--data-dir", data}, 1, "there is no profile"},
        Case{{"validate", "--verbose", "--content", scratch.path("nowhere")}, 3,
             "there is no content folder"}}) {
    SCOPED_TRACE(c.args.front());
    Outcome o = runCitybus(scratch.path(), c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

// The command finds its content from where it lies, as `cmake --install` lays it out, and
// says which in its help.
TEST(BrokenInput, TheContentIsFoundBesideTheBinaryOrItSaysWhereItLooked) {
  ContentDir scratch;
  const std::string binary = scratch.path("bin/citybus");
  fs::create_directories(scratch.path("bin"));
  std::error_code ec;
  // A hard link spares copying the binary but cannot cross file systems. Passing `ec` keeps that
  // failure from throwing, and the copy is then made instead.
  fs::create_hard_link(CITYBUS_BINARY, binary, ec);
  if (ec) fs::copy_file(CITYBUS_BINARY, binary);
  // The place looked in is found from the binary's: from <prefix>/bin/citybus to
  // <prefix>/share/citybus/content.
  const std::string installed = scratch.path("share/citybus/content");
  // No --content is given, so the command has to find the folder by itself. One second of driving
  // keeps the run short.
  const std::vector<std::string> play = {"--data-dir", scratch.path("data"), "autoplay",
                                         "--free-mode", "--seconds", "1"};

  // Run before the folder exists, to see the failure name the place it looked in.
  Outcome none = runCitybusAt(binary, scratch.path(), play);
  EXPECT_EQ(none.status, 3) << none.err;
  EXPECT_NE(none.err.find("no content beside the binary (looked in " + installed), std::string::npos)
      << none.err;

  // The link's parent must exist, while the link's own name must still be free.
  fs::create_directories(scratch.path("share/citybus"));
  fs::create_directory_symlink(CITYBUS_CONTENT_DIR, installed);
  Outcome help = runCitybusAt(binary, scratch.path(), {"--help"});
  // The help shows the path beside the binary, not the folder the link leads to.
  EXPECT_NE(help.out.find("--content DIR=" + installed + "\n"), std::string::npos) << help.out;
  Outcome drove = runCitybusAt(binary, scratch.path(), play);
  EXPECT_EQ(drove.status, 0) << drove.out << drove.err;
  // Searching backwards from position 0 can match only at the start, so this checks how the line
  // begins.
  EXPECT_EQ(drove.out.rfind("free mode: drove ", 0), 0u) << drove.out;
}

}  // namespace
