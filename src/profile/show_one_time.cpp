#include "profile/show_one_time.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store.h"

namespace citybus {

void ShowOneTime::onStart() {
  // Objects without their own id would share one flag and hide each other.
  if (UniqueId.empty()) log::warning("ShowOneTime on \"" + object().name() + "\" has no UniqueId");
  KeyValueStore& store = engine().service<KeyValueStore>();
  const std::string key = "1Time_Class_" + UniqueId;
  const bool firstTime = store.getInt(key) == 0;
  if (firstTime) store.setInt(key, 1);
  object().setActive(firstTime);
}

}  // namespace citybus
