#pragma once
// Writes frame logs as an older version of the game left them beside its store: records of a
// magic number, the payload's length, a sequence number, the payload of changes and a CRC-32 of
// all before it.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

class OlderFrameRecord {
 public:
  explicit OlderFrameRecord(uint64_t sequence) : sequence_(sequence) {}
  OlderFrameRecord& setInt(std::string_view key, int value) {
    put<uint8_t>(1);
    put<uint32_t>(0);
    text(key);
    put(value);
    return *this;
  }
  OlderFrameRecord& setString(std::string_view key, std::string_view value) {
    put<uint8_t>(1);
    put<uint32_t>(2);
    text(key);
    text(value);
    return *this;
  }
  OlderFrameRecord& remove(std::string_view key) {
    put<uint8_t>(2);
    text(key);
    return *this;
  }
  OlderFrameRecord& clear() {
    put<uint8_t>(0);
    return *this;
  }
  // Bytes that are no change at all, inside an intact record.
  OlderFrameRecord& junk() {
    put<uint8_t>(9);
    return *this;
  }
  std::string bytes() const {
    std::string out;
    append(out, uint32_t{0x31464243});
    append(out, static_cast<uint32_t>(payload_.size()));
    append(out, sequence_);
    out += payload_;
    append(out, crc32(out));
    return out;
  }

 private:
  template <class T>
  static void append(std::string& out, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, sizeof(T));
  }
  template <class T>
  void put(T value) {
    append(payload_, value);
  }
  void text(std::string_view t) {
    put(static_cast<uint32_t>(t.size()));
    payload_ += t;
  }
  static uint32_t crc32(std::string_view bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
  }

  uint64_t sequence_;
  std::string payload_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
