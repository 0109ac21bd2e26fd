// SPDX-License-Identifier: MIT
// fuzz_support.h - what the libFuzzer targets share.
//
// A fatal report ends a fuzzed run with an exception instead of the process
// exit (FatalEnd carries the exit status the run would have had); the report
// itself is still written to standard error, so run the targets with
// -close_fd_mask=3. ScratchFolder is one private folder per fuzzing process,
// removed at exit.
// ItemList turns the leading bytes of an input into the item list of a
// free-format read statement:
//   byte 0            bits 0-1: number of items less one; bit 2: the statement
//                     handles end of file and errors (else they are fatal)
//   one byte per item bits 0-1: 0 character, 1 integer, 2 real, 3 run of reals;
//                     bits 2-7 (s): character length s + 1, or 512 when s is
//                     63; run length s % 8 + 1
// Every item lives in a heap block of exactly its size, so the sanitizer sees
// a write one byte past it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/frame/run_control.h"
#include "textio/statements/free_format.h"

namespace beamcorr::fuzz {

struct FatalEnd {
  int status;
};

[[noreturn]] inline void throwFatalEnd(int status) { throw FatalEnd{status}; }

inline void installExitHook() { textio::setExitHook(throwFatalEnd); }

// Stops the fuzzer with a crash report when an invariant of the product fails.
inline void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  __builtin_trap();
}

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(base) + "/beamcorr-fuzz-XXXXXX";
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline void writeWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// A 512-character name field, blank-padded.
inline std::string nameField(std::string_view name) {
  std::string field(name);
  field.resize(512, ' ');
  return field;
}

class ItemList {
 public:
  // Consumes the item description from the front of input; false when it is too short.
  bool parse(std::string_view& input) {
    if (input.empty()) return false;
    const auto header = static_cast<unsigned char>(input[0]);
    const std::size_t count = (header & 3u) + 1;
    handlesOutcomes_ = (header & 4u) != 0;
    if (input.size() < 1 + count) return false;
    for (std::size_t i = 0; i < count; ++i) add(static_cast<unsigned char>(input[1 + i]));
    input.remove_prefix(1 + count);
    return true;
  }

  std::span<const textio::FreeItem> items() const { return items_; }
  bool handlesOutcomes() const { return handlesOutcomes_; }

 private:
  void add(unsigned char spec) {
    const unsigned size = spec >> 2;
    std::size_t bytes = 0;
    textio::FreeItem item{};
    switch (spec & 3u) {
      case 0:
        bytes = size == 63 ? 512 : size + 1;
        item = textio::FreeItem::character(nullptr, bytes);
        break;
      case 1:
        bytes = sizeof(std::int32_t);
        item = textio::FreeItem::integer(nullptr);
        break;
      case 2:
        bytes = sizeof(float);
        item = textio::FreeItem::real(nullptr);
        break;
      default:
        item = textio::FreeItem::reals(nullptr, size % 8 + 1);
        bytes = sizeof(float) * item.count;
        break;
    }
    storage_.push_back(std::make_unique<unsigned char[]>(bytes));
    item.target = storage_.back().get();
    items_.push_back(item);
  }

  std::vector<std::unique_ptr<unsigned char[]>> storage_;
  std::vector<textio::FreeItem> items_;
  bool handlesOutcomes_ = false;
};

}  // namespace beamcorr::fuzz
