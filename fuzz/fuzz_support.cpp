/*
 * Gives each fuzz input a private folder to work in, and turns bytes into files, records and key
 * strings. The guard makes the folder on first use and changes into it; the file helpers resolve
 * relative names against the current directory, so they reach that folder only while a guard
 * lives. The folder path and the directory to return to are shared globals, so guards must not
 * nest.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fuzzsupport {

namespace fs = std::filesystem;

namespace {

fs::path scratch;
fs::path home;

void makeScratchFolder() {
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::random_device device;
  for (;;) {
    scratch =
        base / ("flashcards-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
    // A name already taken returns false and a new random number is tried; other failures throw.
    if (fs::create_directory(scratch))
      break;
  }
  // The folder goes with the process.
  std::atexit([] {
    // With an error code nothing is thrown: an exception leaving an exit handler would terminate
    // the process.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  });
}

}  // namespace

InScratchFolder::InScratchFolder() {
  if (scratch.empty())
    makeScratchFolder();
  home = fs::current_path();
  fs::current_path(scratch);
}

InScratchFolder::~InScratchFolder() {
  fs::current_path(home);
}

void clearScratchFolder() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(scratch, ignored))
    fs::remove_all(entry.path(), ignored);
}

void putFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void putFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  putFile(name, bytes.data(), bytes.size());
}

std::vector<uint8_t> fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::string& name) {
  return fs::exists(name);
}

platform::HeadlessOptions unobserved() {
  platform::HeadlessOptions options;
  options.keepEvents = false;
  return options;
}

std::string keyNotation(const std::vector<uint8_t>& keys) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string notation;
  for (uint8_t key : keys) {
    notation += "\\x";
    notation += HEX[key >> 4];
    notation += HEX[key & 15];
  }
  return notation;
}

std::string repeatKeys(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

std::vector<std::vector<uint8_t>> wholeRecords(const uint8_t* data, size_t size,
                                               size_t recordSize) {
  std::vector<std::vector<uint8_t>> records;
  // A short rest is dropped: 500 bytes at 214 give records at 0 and 214, and the last 72 bytes are
  // left out. recordSize must not be 0, or the loop would not end.
  for (size_t at = 0; at + recordSize <= size; at += recordSize)
    records.emplace_back(data + at, data + at + recordSize);
  return records;
}

}  // namespace fuzzsupport
