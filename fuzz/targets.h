#pragma once
// The entry functions of the fuzz targets: each takes one input of arbitrary bytes and must
// neither crash, leak, hang nor trip a sanitizer, whatever the bytes. libFuzzer drives them in
// the clang build (fuzz_main.cpp); the regression test runs every input that ever failed
// through them in the ordinary test build.
//
// A target's name is its folder under regressions/ and corpus/.

#include <cstddef>
#include <cstdint>

namespace citybus::fuzz {

// The bytes as a scene file: read (the quick reader giving what the strict one gives, when it
// gives anything), built, brought to life and run for one frame.
int sceneFile(const std::uint8_t* data, std::size_t size);
// The bytes as a template file, instantiated into an empty scene and run for one frame.
int templateFile(const std::uint8_t* data, std::size_t size);
// The bytes as the save store's values ("key=i:123", "key=f:1.5", "key=s:text", one a line),
// read through the player profile, the quality settings and the bus spawn as the start of a
// game would.
int profileValues(const std::uint8_t* data, std::size_t size);
// The bytes as the language table: loaded by a Dil over texts that its own keys match, every
// language chosen in turn and then the base one again, which must give back every text and
// size exactly.
int languageTable(const std::uint8_t* data, std::size_t size);
// The bytes as a mesh, a picture, a sound or an input script, read by the window's reader of
// that file, which must refuse what it cannot read with a reason and give back only what is
// whole (indices inside the vertices, whole frames of sound).
int gltfFile(const std::uint8_t* data, std::size_t size);
int pngFile(const std::uint8_t* data, std::size_t size);
int wavFile(const std::uint8_t* data, std::size_t size);
int inputScript(const std::uint8_t* data, std::size_t size);
// The bytes as a frame log an older version left, read record by record, in pieces, with
// every change of each record taken apart; every byte is a record's or counted as skipped.
int frameLog(const std::uint8_t* data, std::size_t size);
// The bytes as a downloaded picture, decoded within its limits: a picture of the size it says,
// or a refusal with its reason.
int picture(const std::uint8_t* data, std::size_t size);
// The bytes as downloaded promotion text: a status read as a number only whole, and a store
// address pressed on its button, which opens only an https or store address and names its
// analytics event shortly.
int promotionText(const std::uint8_t* data, std::size_t size);
// The bytes as what a server sent back to a web request: a flag byte (text or picture, how many
// redirects came before, the size of the body's pieces), a byte choosing the address asked
// for, then the reply as it came, header lines and body. What the request does with it is one
// of: an error that a log line can show, a redirect to an address a first request could go
// to, or the whole body within its limit (a text as it came, a picture within its size).
int webReply(const std::uint8_t* data, std::size_t size);
// The bytes as what lies in the data folder before a new store is made there (logs, shared
// memory files, files of a creation cut short): the store made must open, hold none of it, and
// keep what it saves.
int storeFolder(const std::uint8_t* data, std::size_t size);

}  // namespace citybus::fuzz
