// A power cut at any moment loses nothing that a command has reported as saved. The commands
// run with the write recorder, which logs what they do to the data folder's files; the folder
// is then rebuilt as a cut after any event would have left it (each file as of its last sync,
// plus some of the writes since; the folder's entries as of its last sync, plus the first of
// the changes since) and opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/random.h"
#include "platform/store.h"
#include "store/support.h"
#include "store/write_recorder/write_recorder_events.h"
#include "support/citybus_process.h"

using namespace citybus;
using write_recorder::Event;
using write_recorder::Kind;

namespace {

namespace fs = std::filesystem;

// What one run printed, and where its events end in the log.
struct RecordedRun {
  // Holds everything the run printed; a Stdout event's size is used as a length from its start.
  std::string out;
  size_t logEnd = 0;
};

// The recorded folder as the events so far have left it, in memory.
class Disk {
 public:
  // Applies one event.
  void apply(const Event& e, std::string_view name, std::string_view other, std::string_view data) {
    switch (e.kind) {
      case Kind::Open: {
        // A created file gets a new generation even if its inode number was seen before. A reused
        // inode would otherwise overwrite the contents of a deleted file that the last synced
        // folder entries still name.
        if (e.created) {
          generation_[e.inode] = files_.size();
          files_.emplace_back();
          names_[std::string(name)] = generation_[e.inode];
          pendingNames_.push_back({Change::Create, std::string(name), {}, generation_[e.inode]});
        }
        if (e.truncated) file(e.inode).pending.push_back({0, {}, true});
        break;
      }
      case Kind::Write: {
        File& f = file(e.inode);
        // The write joins the pending pieces, which a cut may keep or drop, and goes into the
        // current contents, which the next sync makes durable.
        f.pending.push_back({e.offset, data, false});
        put(f.current, f.pending.back());
        break;
      }
      case Kind::Truncate: {
        File& f = file(e.inode);
        f.pending.push_back({e.size, {}, true});
        put(f.current, f.pending.back());
        break;
      }
      case Kind::Sync: {
        // A sync makes the whole current contents durable at once, so nothing of this file written
        // before it can be lost by a later cut.
        File& f = file(e.inode);
        f.durable = f.current;
        f.pending.clear();
        break;
      }
      case Kind::SyncFolder:
        // File syncs leave the names alone; entries become durable only here, so a synced file may
        // still be missing from the folder after a cut.
        durableNames_ = names_;
        pendingNames_.clear();
        break;
      case Kind::Rename:
        pendingNames_.push_back({Change::Rename, std::string(name), std::string(other), 0});
        rename(names_, pendingNames_.back());
        break;
      case Kind::Unlink:
        pendingNames_.push_back({Change::Unlink, std::string(name), {}, 0});
        rename(names_, pendingNames_.back());
        break;
      case Kind::Stdout:
      case Kind::End: break;
    }
  }

  // Writes the folder as a cut now might leave it into `dir`.
  void cutInto(const std::string& dir, Random& random) const {
    // Starts from the entries of the last folder sync, on a copy, so that one Disk can be cut many
    // times while events go on being applied.
    std::map<std::string, size_t> names = durableNames_;
    // The upper bound of range is exclusive, hence the + 1: with two changes pending, range(0, 3)
    // keeps 0, 1 or 2 of them.
    const int kept = random.range(0, static_cast<int>(pendingNames_.size()) + 1);
    for (int n = 0; n < kept; ++n) rename(names, pendingNames_[n]);
    for (const auto& [name, generation] : names) {
      const File& f = files_[generation];
      std::string bytes = f.durable;
      // Each pending piece is kept or dropped on a draw of its own, unlike the names, of which a
      // leading run survives. Kept pieces go in their first order, so a later write still wins
      // where two overlap.
      for (const Piece& p : f.pending)
        if (random.range(0, 2) == 0) put(bytes, p);
      std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
  }

 private:
  struct Piece {
    uint64_t at;  // a write's offset, a truncation's length
    // A view into the event log's buffer, not a copy: that buffer must outlive the Disk.
    std::string_view bytes;
    bool truncate;
  };
  struct File {
    // The contents as of the last sync, and with every write since.
    std::string durable, current;
    std::vector<Piece> pending;
  };
  struct Change {
    enum Kind { Create, Rename, Unlink } kind;
    std::string name, to;
    // An index into files_, read for Create alone; a rename takes the generation from the name it
    // moves.
    size_t generation;
  };

  // Applies one piece. A write past the end first grows the file with zeros: 4 bytes at offset 10
  // of a 6-byte file make it 14 bytes long, with bytes 6 to 9 zero. That is also what a dropped
  // earlier write leaves behind.
  static void put(std::string& bytes, const Piece& p) {
    if (p.truncate) {
      bytes.resize(p.at);
      return;
    }
    if (bytes.size() < p.at + p.bytes.size()) bytes.resize(p.at + p.bytes.size());
    std::memcpy(bytes.data() + p.at, p.bytes.data(), p.bytes.size());
  }
  // Applies one change of any kind to a set of names, both the live one and the one a cut
  // rebuilds. Changes to a name that is not there do nothing.
  static void rename(std::map<std::string, size_t>& names, const Change& c) {
    switch (c.kind) {
      case Change::Create: names[c.name] = c.generation; break;
      case Change::Rename:
        if (auto it = names.find(c.name); it != names.end()) {
          // Read before the erase, which invalidates the iterator. The target name then takes the
          // generation over, replacing the file it had.
          size_t generation = it->second;
          names.erase(it);
          names[c.to] = generation;
        }
        break;
      case Change::Unlink: names.erase(c.name); break;
    }
  }
  // The reference returned holds only until files_ next grows.
  File& file(uint64_t inode) {
    auto it = generation_.find(inode);
    if (it == generation_.end()) {  // opened before it was recorded: it starts empty
      it = generation_.emplace(inode, files_.size()).first;
      files_.emplace_back();
    }
    return files_[it->second];
  }

  // Nothing is ever taken out, so an index kept in a name map or a pending change stays good after
  // the file is unlinked.
  std::vector<File> files_;  // every file ever made, by generation
  std::unordered_map<uint64_t, size_t> generation_;
  std::map<std::string, size_t> names_, durableNames_;
  std::vector<Change> pendingNames_;
};

// The last complete JSON line of what was printed.
nlohmann::json lastReport(std::string_view printed) {
  // Text after the last newline is dropped as unfinished: of "a\nb\nc" the line "b" is parsed.
  // With no newline yet the result is null, which the test reads as nothing reported.
  size_t end = printed.rfind('\n');
  if (end == std::string_view::npos) return nullptr;
  size_t start = printed.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string_view::npos || start >= end ? 0 : start + 1;
  return nlohmann::json::parse(printed.substr(start, end - start));
}

// The open missions are a list of numbered keys whose values are text, hence the comparison of
// strings. Without a count getInt gives 0 and no mission is open.
bool missionOpen(const KeyValueStore& store, int mission) {
  for (int i = 0; i < store.getInt("Levels_count"); ++i)
    if (store.getString("Levels_" + std::to_string(i)) == std::to_string(mission)) return true;
  return false;
}

std::vector<std::string> recorderEnv(const std::string& dataDir, const std::string& log) {
  return {"LD_PRELOAD=" CITYBUS_WRITE_RECORDER, "CITYBUS_RECORD_DIR=" + dataDir,
          "CITYBUS_RECORD_LOG=" + log,
          // The recorder comes before the sanitizers' runtime.
          std::string("ASAN_OPTIONS=verify_asan_link_order=0:") +
              (std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "")};
}

// Plays five runs on one data folder, so that cuts fall both while the store is being made and
// while later runs add to it.
TEST(StorePowerCut, NoCutLosesASaveThatACommandReported) {
  TempDir scratch;
  const std::string data = scratch.path("data");
  const std::string log = scratch.path("events");
  fs::create_directories(data);
  std::vector<RecordedRun> runs;
  for (const char* mission : {"1", "2", "3", "1", "2"}) {
    Outcome o = runCitybus(scratch.path(),
                           {"--data-dir", data, "autoplay", "--mission", mission, "--json"}, "",
                           recorderEnv(data, log));
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    // The log keeps growing across the runs, so its size now is where this run's events end.
    runs.push_back({o.out, fs::file_size(log)});
  }
  const std::string events = slurp(log);

  // Where each event starts, and what had been reported before it.
  struct At {
    size_t offset;
    nlohmann::json report;
  };
  std::vector<At> at;
  // For each report, the index of the first event after it, as its own entry is already in the
  // list.
  std::vector<size_t> reportedAt;
  nlohmann::json report = nullptr;
  size_t run = 0;
  for (size_t offset = 0; offset < events.size();) {
    Event e;
    // Copied out, because records follow each other without padding and may start at an unaligned
    // offset.
    std::memcpy(&e, events.data() + offset, sizeof e);
    while (offset >= runs[run].logEnd) ++run;
    at.push_back({offset, report});
    if (e.kind == Kind::Stdout) {
      report = lastReport(std::string_view(runs[run].out).substr(0, e.size));
      reportedAt.push_back(at.size());
    }
    // Only a write is followed by its data; for other kinds the size is a plain number and must
    // not be skipped over.
    offset += sizeof e + e.nameLength + e.otherLength + (e.kind == Kind::Write ? e.size : 0);
  }
  ASSERT_EQ(reportedAt.size(), runs.size()) << "each run printed one line";

  // Cuts anywhere, and cuts just after each report.
  Random random(22);
  std::vector<size_t> cuts;
  for (int n = 0; n < 300; ++n) cuts.push_back(random.range(0, static_cast<int>(at.size())));
  // The 30 cuts for each of the five reports make 450 in all. The last report may have no event
  // after it, so the index is held to the last entry.
  for (size_t r : reportedAt)
    for (int n = 0; n < 30; ++n)
      cuts.push_back(std::min(at.size() - 1, r + static_cast<size_t>(random.range(0, 40))));
  // Events can only be applied forwards; in sorted order one Disk serves all cuts in a single
  // pass.
  std::sort(cuts.begin(), cuts.end());

  Disk disk;
  size_t applied = 0;
  int lost = 0, broken = 0, checked = 0;
  for (size_t cut : cuts) {
    for (; applied < cut; ++applied) {
      const char* p = events.data() + at[applied].offset;
      Event e;
      std::memcpy(&e, p, sizeof e);
      p += sizeof e;
      std::string_view name(p, e.nameLength);
      std::string_view other(p + e.nameLength, e.otherLength);
      std::string_view bytes(p + e.nameLength + e.otherLength, e.kind == Kind::Write ? e.size : 0);
      disk.apply(e, name, other, bytes);
    }
    TempDir folder;
    disk.cutInto(folder.path(), random);
    KeyValueStore store(folder.path());
    const bool opens = store.isPersistent() && sqlOne(folder.path("store.db"), "PRAGMA integrity_check") == "ok";
    // A store that set its damaged file aside and began afresh would pass both checks above, so
    // the folder is searched for such a copy.
    bool movedAside = false;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      movedAside = movedAside || entry.path().filename().string().find("corrupt") != std::string::npos;
    if (!opens || movedAside) {
      ++broken;
      ADD_FAILURE() << "a cut after event " << cut << " leaves a store that does not open";
      continue;
    }
    const nlohmann::json& reported = at[cut].report;
    // Before the first report the store only has to open.
    if (reported.is_null()) continue;
    ++checked;
    const int gold = reported["gold_after"];
    const int mission = std::stoi(reported["mission"].get<std::string>());
    // More gold than reported is fine, since the next run may have saved before it printed. A won
    // mission opens the one after it.
    if (store.getInt("Gold") < gold || !missionOpen(store, mission + 1)) {
      ++lost;
      ADD_FAILURE() << "a cut after event " << cut << " lost the reported " << reported.dump()
                    << ": the store holds gold " << store.getInt("Gold");
    }
  }
  std::printf("%zu cuts (%zu just after a report) over %zu events, %d after a report: %d lost "
              "reported saves, %d stores that did not open\n",
              cuts.size(), cuts.size() - 300, at.size(), checked, lost, broken);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(broken, 0);
}

TEST(StorePowerCut, ARunWhoseSaveDidNotReachTheDiskEndsNotSavedAndSaysWhy) {
  struct Case {
    const char* name;
    bool played;  // a profile that opens: the sync fails at the end of play
    std::vector<std::string> printed;  // parts of the line, in order
    const char* said;
    const char* reason;
  };
  const Case cases[] = {
      {"a profile made before", true,
       {"mission 1: won, 3/3 stops, ", "gold 2250 -> 2500; the store could not be written: "
                                       "cannot save to"},
       "error: save store: cannot write to", "(disk I/O error)"},
      {"a new profile", false, {}, "citybus autoplay: the profile cannot be kept: cannot open",
       "(Input/output error, syncing the new file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const std::string data = scratch.path("data");
    fs::create_directories(data);
    // This run has no recorder, so its syncs work and the store exists; the failing sync then hits
    // the save at the end of play instead of the making of the file.
    if (c.played) {
      ASSERT_EQ(runCitybus(scratch.path(), {"--data-dir", data, "profile", "set", "Mine", "1"}).status, 0);
    }
    std::vector<std::string> env = recorderEnv(data, scratch.path("events"));
    env.push_back("CITYBUS_RECORD_FAIL_SYNC=1");
    Outcome o =
        runCitybus(scratch.path(), {"--data-dir", data, "autoplay", "--mission", "1"}, "", env);
    EXPECT_EQ(o.status, 4) << o.out << o.err;
    // Moves on with each part found, so the parts must appear in the order given.
    size_t at = 0;
    for (const std::string& part : c.printed) {
      at = o.out.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << " in " << o.out;
    }
    if (c.printed.empty()) {
      EXPECT_EQ(o.out, "");
    }
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    // A run that played gives the reason in its result line; one that never started gives it on
    // the error output.
    EXPECT_NE((c.played ? o.out : o.err).find(c.reason), std::string::npos) << o.out << o.err;
  }
}

}  // namespace
