// libFuzzer's entry, compiled once per target with CITYBUS_FUZZ_ENTRY naming its function.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return citybus::fuzz::CITYBUS_FUZZ_ENTRY(data, size);
}
