#pragma once
// The save store's writer thread: it copies SQLite's write-ahead log into the store file once
// the log has grown, so that neither the frame's commit nor a save ever runs that copy. The
// thread, and its connection to the file, start at the first copy asked for: a run whose log
// never grows that far (a mission played headlessly) makes neither.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/store_sqlite.h"

namespace citybus::store_sqlite {

class Checkpointer {
 public:
  // `fileMutex` is held by the main thread's commits while this starts the log over.
  Checkpointer(const std::string& path, std::mutex& fileMutex);
  ~Checkpointer();

  // Asks for a checkpoint soon; called when the log has grown past its mark.
  void request();

 private:
  void open();
  void loop();
  bool checkpoint();
  void restartLog();

  std::string path_;
  Db db_;
  std::mutex& fileMutex_;
  bool failing_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace citybus::store_sqlite
