// SPDX-License-Identifier: MIT
// Record channels: connecting by name, reading records, writing records,
// closing; platform failures injected through the seam.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "record_channel_fixture.h"

namespace beamcorr::textio {
namespace {

using beamcorr::testing::nameField;
using beamcorr::testing::readFile;
using beamcorr::testing::writeFile;
namespace fs = std::filesystem;

// Each test runs in its own fresh scratch folder as the current directory, with every channel
// forgotten before and after and the real platform calls restored, so cases can create files by
// relative name without affecting each other.
class RecordChannelTest : public beamcorr::testing::ScratchTest {};

// ---- connect ---------------------------------------------------------------

struct ConnectCase {
  const char* label;
  std::string field;
  int failure;
  // The "@" prefix is replaced by the scratch folder's canonical path at run time, because
  // successful connects show the resolved absolute name rather than the typed one.
  std::string shown;    // channel name; "@" stands for the scratch folder
  // When set, the case checks that this file exists and is empty after connect; file_size throws
  // if it is missing, which fails the test.
  const char* created;  // file that must exist afterwards, or nullptr
  // Defaults to openOrCreate, so a missing file is created; the existing-only cases expect 29
  // instead and leave no file behind.
  OpenStatus status = OpenStatus::openOrCreate;
};

// Each case resets the channels, connects the reflection channel with a raw name field, and then
// checks the failure number, the name the channel shows, and any file that must now exist.
TEST_F(RecordChannelTest, ConnectPreparesResolvesAndMapsNames) {
  fs::create_directory(path("sub"));
  // 256 characters with no folder: the case expects 43 and the typed name kept.
  const std::string a256(256, 'a');
  // 250 + 4 = 254 typed characters; with the scratch folder in front the absolute form is over
  // 256, yet the case expects success and the short typed name shown.
  const std::string long254 = std::string(250, 'b') + ".fos";
  // 4 + 252 = 256 characters, the length the cases treat as the limit that still connects.
  const std::string sub256 = "sub/" + std::string(252, 'e');  // the longest name a channel holds
  // Also 256 characters; one extra 'x' makes 257, which is refused with 43 while the channel shows
  // the first 256 characters.
  const std::string refused = "sub/" + std::string(252, 'f');
  // The NUL, CON, USER and ERR cases show which names are taken as devices and shown without a
  // folder. An extension turns USER and ERR into ordinary files, an empty extension such as "err."
  // does not, and PRN is an ordinary file.
  const ConnectCase cases[] = {
      {"missing file is created", nameField("new.fos"), 0, "@/new.fos", "new.fos"},
      {"missing folder", nameField("nodir/x.fos"), 29, "@/nodir/x.fos", nullptr},
      {"missing file, existing only", nameField("absent.fos"), 29, "@/absent.fos", nullptr, OpenStatus::existing},
      {"existing file, existing only", nameField("new.fos"), 0, "@/new.fos", "new.fos", OpenStatus::existing},
      {"NUL device, existing only", nameField("NUL"), 0, "NUL", nullptr, OpenStatus::existing},
      {"empty name", nameField(""), 29, "", nullptr},
      {"blanks and NULs only", std::string("   \0\0  ", 7), 29, "", nullptr},
      {"leading blanks dropped", nameField("   lead.fos"), 0, "@/lead.fos", "lead.fos"},
      {"trailing NULs dropped", std::string("tail.fos\0\0 \0", 12), 0, "@/tail.fos", "tail.fos"},
      {"dots and slashes collapsed", nameField(".//sub/../sub/./rel.fos"), 0, "@/sub/rel.fos", "sub/rel.fos"},
      {"embedded NUL ends the name", std::string("cut.fos\0rest", 12), 0, "@/cut.fos", "cut.fos"},
      {"too long for the platform", nameField(a256), 43, a256, nullptr},
      {"a character behind the 256th", nameField(refused + "x"), 43, refused, nullptr},
      {"blanks and NULs behind the 256th", sub256 + std::string("\0 \0", 3) + std::string(253, ' '), 0, sub256,
       sub256.c_str()},
      {"absolute form over 256 keeps the typed name", nameField(long254), 0, long254, long254.c_str()},
      {"directory", nameField("sub"), 9, "@/sub", nullptr},
      {"NUL device", nameField("NUL"), 0, "NUL", nullptr},
      {"NUL with extension", nameField("nul.txt"), 0, "nul", nullptr},
      {"CON", nameField("con"), 0, "con", nullptr},
      {"USER is shown as CON", nameField("User"), 0, "CON", nullptr},
      {"USER with extension is a file", nameField("user.txt"), 0, "@/user.txt", "user.txt"},
      {"ERR with extension is a file", nameField("ERR.log"), 0, "@/ERR.log", "ERR.log"},
      {"ERR with an empty extension is still ERR", nameField("err."), 0, "err", nullptr},
      {"NUL with an empty extension", nameField("NUL."), 0, "NUL", nullptr},
      {"PRN is a file here", nameField("PRN"), 0, "@/PRN", "PRN"},
  };
  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c.label);
    resetChannels();
    std::string shown = c.shown;
    // dir_ is canonical (see the fixture), so it matches the absolute names connect produces even
    // when the temp folder sits behind a symlink.
    if (shown.starts_with("@")) shown = dir_ + shown.substr(1);
    EXPECT_EQ(connect(kReflectionChannel, c.field, c.status), c.failure);
    EXPECT_EQ(channelName(kReflectionChannel), shown);
    if (c.created != nullptr) {
      EXPECT_EQ(fs::file_size(path(c.created)), 0u);
    }
  }
  // Failed connects must not create folders or files: the missing folder, the existing-only file
  // and the 256-character truncation of the refused name are all absent afterwards.
  EXPECT_FALSE(fs::exists(path("nodir")));
  EXPECT_FALSE(fs::exists(path("absent.fos")));
  EXPECT_FALSE(fs::exists(path(refused)));
}

TEST_F(RecordChannelTest, CreatedFileReadsAsEmpty) {
  ChannelRecord record;
  ASSERT_EQ(connect(kReflectionChannel, nameField("fresh.fos")), 0);
  // 24 is the end-of-file failure; a freshly created file yields it on the first read.
  EXPECT_EQ(readRecord(kReflectionChannel, RecordMode::fixedField, record), 24);
}

TEST_F(RecordChannelTest, NullDeviceDiscardsAndReadsEmpty) {
  ChannelRecord record;
  ASSERT_EQ(connect(kOutputChannel, nameField("NUL")), 0);
  // Writes to the null device succeed and are discarded, and reads from it report end of file
  // (24).
  EXPECT_EQ(writeRecord(kOutputChannel, "gone"), 0);
  EXPECT_EQ(readRecord(kOutputChannel, RecordMode::freeFormat, record), 24);
}

// The output channel is given the absolute path of the file the reflection channel already holds,
// so matching must work on resolved names. The write then fails with 47, reading still works, and
// the file keeps its content after closeAll.
TEST_F(RecordChannelTest, SameFileForReflectionAndOutputIsReadOnly) {
  writeFile(path("r.fos"), "header\n");
  ChannelRecord record;
  ASSERT_EQ(connect(kReflectionChannel, nameField("r.fos")), 0);
  ASSERT_EQ(connect(kOutputChannel, nameField(path("r.fos"))), 0);
  EXPECT_EQ(writeRecord(kOutputChannel, "header"), 47);
  ASSERT_EQ(readRecord(kReflectionChannel, RecordMode::fixedField, record), 0);
  EXPECT_EQ(record.text(), "header");
  closeAll();
  EXPECT_EQ(readFile(path("r.fos")), "header\n");
}

// Each channel keeps its own position in a shared file. The reflection channel has consumed
// "first", yet the beam channel, connected as "./r.fos", still starts at "first", and reflection
// then continues with "second".
TEST_F(RecordChannelTest, SameFileForReflectionAndBeamReadsEachFromItsStart) {
  writeFile(path("r.fos"), "first\nsecond\n");
  ChannelRecord record;
  ASSERT_EQ(connect(kReflectionChannel, nameField("r.fos")), 0);
  ASSERT_EQ(readRecord(kReflectionChannel, RecordMode::fixedField, record), 0);
  ASSERT_EQ(connect(kBeamChannel, nameField("./r.fos")), 0);
  ASSERT_EQ(readRecord(kBeamChannel, RecordMode::freeFormat, record), 0);
  EXPECT_EQ(record.text(), "first");
  ASSERT_EQ(readRecord(kReflectionChannel, RecordMode::fixedField, record), 0);
  EXPECT_EQ(record.text(), "second");
}

// Fake open: requests for writing fail with writeError, read-only requests
// with readError (0: the real call).
int writeError = 0, readError = 0;
// O_ACCMODE isolates the access mode, so only plain read-only opens get readError and everything
// else, including read-write, gets writeError. A zero error passes through to the real open.
int fakeOpen(const char* name, int flags, mode_t mode) {
  int error = (flags & O_ACCMODE) == O_RDONLY ? readError : writeError;
  if (error == 0) return platform::system().open(name, flags, mode);
  errno = error;
  return -1;
}

// For each refusal errno of the write open, connect still returns 0 and reads work. Writing gives
// 47, and the file is unchanged after closing.
TEST_F(RecordChannelTest, RefusedWriteAccessFallsBackToReadOnly) {
  for (int error : {EACCES, EPERM, EROFS, ETXTBSY}) {
    SCOPED_TRACE(std::strerror(error));
    resetChannels();
    writeFile(path("locked.fos"), "old\n");
    platform::Calls calls = platform::system();
    calls.open = fakeOpen;
    writeError = error;
    readError = 0;
    platform::Override seam(calls);
    ChannelRecord record;
    ASSERT_EQ(connect(kOutputChannel, nameField("locked.fos")), 0);
    ASSERT_EQ(readRecord(kOutputChannel, RecordMode::fixedField, record), 0);
    EXPECT_EQ(record.text(), "old");
    EXPECT_EQ(writeRecord(kOutputChannel, "new"), 47);
    closeAll();
    EXPECT_EQ(readFile(path("locked.fos")), "old\n");
  }
}

TEST_F(RecordChannelTest, OpenFailuresMapToNumbers) {
  struct Case {
    int writeErrno, readErrno, failure, kept;
  };
  // writeErrno fails the write open and readErrno the read-only retry, with 0 meaning the real
  // call succeeds. EACCES with EACCES maps to 9, while EACCES then EIO maps to 30 and keeps EIO.
  // kept is the errno channelPlatformError reports, which is 0 for errors that have their own
  // number.
  const Case cases[] = {
      {EACCES, EACCES, 9, 0},   {EROFS, EROFS, 9, 0},  {EISDIR, 0, 9, 0},      {ENOENT, 0, 29, 0}, {ENOTDIR, 0, 29, 0},
      {ENAMETOOLONG, 0, 43, 0}, {ENXIO, 0, 42, 0},     {ENODEV, 0, 42, 0},     {EMFILE, 0, 30, 0}, {ENFILE, 0, 30, 0},
      {EIO, 0, 30, EIO},        {ELOOP, 0, 30, ELOOP}, {EACCES, EIO, 30, EIO},
  };
  platform::Calls calls = platform::system();
  calls.open = fakeOpen;
  // Installed once for all cases; fakeOpen reads writeError and readError on every call, so
  // setting them per case is enough.
  platform::Override seam(calls);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.writeErrno)) + " / " + std::strerror(c.readErrno));
    resetChannels();
    writeError = c.writeErrno;
    readError = c.readErrno;
    EXPECT_EQ(connect(kBeamChannel, nameField("b.dat")), c.failure);
    EXPECT_EQ(channelPlatformError(kBeamChannel), c.kept);
    // The resolved name is recorded even when the open fails.
    EXPECT_EQ(channelName(kBeamChannel), path("b.dat"));
    ChannelRecord record;
    // 39 on reading shows the failed connect left the channel without a file.
    EXPECT_EQ(readRecord(kBeamChannel, RecordMode::freeFormat, record), 39);  // still unbound
  }
}

// ---- readRecord ------------------------------------------------------------

// Reads until end of file; end of file shows as "<24>", other failures as "<N>".
// Every record, that of a failed read too, has its space behind it.
std::vector<std::string> readAll(int channel, RecordMode mode, int limit = 10) {
  // limit bounds the loop, so a reader that never reports end of file still returns after 10
  // entries.
  std::vector<std::string> records;
  for (int i = 0; i < limit; ++i) {
    ChannelRecord record;
    int failure = readRecord(channel, mode, record);
    // Every record, failed reads included, has spaced() equal to its text plus one blank.
    EXPECT_EQ(record.spaced(), std::string(record.text()) + ' ');
    if (failure != 0) {
      EXPECT_EQ(record.text(), "");
      records.push_back(std::string("<").append(std::to_string(failure)).append(">"));
      // Any non-24 failure stops at once. A single 24 continues, because a Ctrl-Z line reports 24
      // and reading goes on behind it. Two 24s in a row stop, so "a\n\x1a\r\nb\n" gives a, <24>,
      // b, <24>, <24>.
      if (failure != 24 || (records.size() > 1 && records[records.size() - 2] == "<24>")) break;
      continue;
    }
    records.emplace_back(record.text());
  }
  return records;
}

// The two modes differ in the expectations only for "a\r\r\n": fixed-field mode keeps the extra CR
// as "a\r", while free-format mode gives "a".
TEST_F(RecordChannelTest, ReadsRecordsByLineEndRules) {
  using Records = std::vector<std::string>;
  // 20000 bytes checks that long lines arrive whole, both mid-file and as an unterminated last
  // line.
  const std::string longLine(20000, 'x');
  struct Case {
    const char* label;
    std::string content;
    Records fixed;  // read in fixed-field mode, then in free-format mode:
    Records free;
  };
  const Case cases[] = {
      {"LF and CR LF alike", "a\r\nb\nc\r\n", {"a", "b", "c", "<24>", "<24>"}, {"a", "b", "c", "<24>", "<24>"}},
      {"CR CR LF", "a\r\r\n", {"a\r", "<24>", "<24>"}, {"a", "<24>", "<24>"}},
      {"CR inside is data", "x\ry\n", {"x\ry", "<24>", "<24>"}, {"x\ry", "<24>", "<24>"}},
      {"CR alone ends no line", "a\rb\r", {"a\rb", "<24>", "<24>"}, {"a\rb", "<24>", "<24>"}},
      {"last line without LF", "a\nlast", {"a", "last", "<24>", "<24>"}, {"a", "last", "<24>", "<24>"}},
      {"empty file", "", {"<24>", "<24>"}, {"<24>", "<24>"}},
      {"empty lines", "\n\r\n", {"", "", "<24>", "<24>"}, {"", "", "<24>", "<24>"}},
      {"Ctrl-Z line is end of file, consumed",
       "a\n\x1a\r\nb\n",
       {"a", "<24>", "b", "<24>", "<24>"},
       {"a", "<24>", "b", "<24>", "<24>"}},
      {"Ctrl-Z inside is data",
       "a\x1a\n\x1a\x1a",
       {"a\x1a", "\x1a\x1a", "<24>", "<24>"},
       {"a\x1a", "\x1a\x1a", "<24>", "<24>"}},
      {"bytes pass through",
       std::string("\0\xff\t \n", 5),
       {std::string("\0\xff\t ", 4), "<24>", "<24>"},
       {std::string("\0\xff\t ", 4), "<24>", "<24>"}},
      {"20000-byte line", longLine + "\nz\n", {longLine, "z", "<24>", "<24>"}, {longLine, "z", "<24>", "<24>"}},
      {"20000-byte last line", "z\n" + longLine, {"z", longLine, "<24>", "<24>"}, {"z", longLine, "<24>", "<24>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(path("in.txt"), c.content);
    for (RecordMode mode : {RecordMode::fixedField, RecordMode::freeFormat}) {
      // Reconnecting per mode makes each pass start at the beginning of the file.
      resetChannels();
      ASSERT_EQ(connect(kReflectionChannel, nameField("in.txt")), 0);
      EXPECT_EQ(readAll(kReflectionChannel, mode), mode == RecordMode::fixedField ? c.fixed : c.free);
    }
  }
}

// Standard input is left just behind the last record delivered, so the next
// reader of the stream (here a plain read) gets the rest.
TEST_F(RecordChannelTest, StandardInputIsNotConsumedBeyondTheLastRecord) {
  // "one\r\n" is 5 bytes, so after the first record a disk-file standard input must sit at offset
  // 5.
  const std::string input = "one\r\ntwo\nthree\nfour\n";
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "disk file");
    auto result = inChild(
        [pipe] {
          ChannelRecord record;
          if (readRecord(kConsoleInput, RecordMode::freeFormat, record) != 0 || record.text() != "one") return 1;
          // Only the disk file is checked with lseek, because a pipe has no position.
          if (!pipe && ::lseek(0, 0, SEEK_CUR) != 5) return 2;
          if (readRecord(kConsoleInput, RecordMode::freeFormat, record) != 0 || record.text() != "two") return 3;
          if (channelName(kConsoleInput) != "CONIN$") return 4;
          closeAll();
          char rest[64];
          ssize_t got = ::read(0, rest, sizeof rest);
          // The plain read after closeAll must get exactly the unread "three\nfour\n", so the
          // channel took nothing past "two\n" from either a file or a pipe; a failed read gives an
          // empty view and status 5.
          return std::string_view(rest, got > 0 ? static_cast<std::size_t>(got) : 0) == "three\nfour\n" ? 0 : 5;
        },
        input, pipe);
    // Each failed step returns its own code, and inChild reports death by a signal as 1000 +
    // signal, so the status pinpoints the step.
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(RecordChannelTest, ConsoleNamesBindTheStandardStreams) {
  // CON bound to the output channel reads standard input and writes standard output, "conout$"
  // binds case-insensitively, ERR writes standard error, and writing to console input fails with
  // 47; every written record ends in CR LF.
  auto result = inChild(
      [] {
        ChannelRecord record;
        if (connect(kOutputChannel, nameField("CON")) != 0) return 1;
        if (readRecord(kOutputChannel, RecordMode::fixedField, record) != 0 || record.text() != "typed") return 2;
        if (writeRecord(kOutputChannel, "shown") != 0 || writeRecord(kConsoleOutput, "prompt") != 0) return 3;
        if (connect(kBeamChannel, nameField("conout$")) != 0 || writeRecord(kBeamChannel, "more") != 0) return 4;
        if (connect(kReflectionChannel, nameField("ERR")) != 0 || writeRecord(kReflectionChannel, "e") != 0) return 5;
        if (writeRecord(kConsoleInput, "x") != 47) return 6;
        return 0;
      },
      "typed\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "shown\r\nprompt\r\nmore\r\n");
  EXPECT_EQ(result.err, "e\r\n");
}

// ---- writeRecord -----------------------------------------------------------

TEST_F(RecordChannelTest, FirstRecordCutsTheOldContent) {
  // Connecting leaves old content in place (checked right after connect); the first record
  // truncates the file, so the shorter "new\r\n" leaves none of the old bytes.
  writeFile(path("out.fos"), "old content that is longer\nand a second line\n");
  ASSERT_EQ(connect(kOutputChannel, nameField("out.fos")), 0);
  EXPECT_EQ(readFile(path("out.fos")), "old content that is longer\nand a second line\n");
  ASSERT_EQ(writeRecord(kOutputChannel, "new"), 0);
  EXPECT_EQ(readFile(path("out.fos")), "new\r\n");
  // An empty record still writes its CR LF, giving the "\r\n\r\n" in the final content.
  ASSERT_EQ(writeRecord(kOutputChannel, ""), 0);
  ASSERT_EQ(writeRecord(kOutputChannel, std::string(512, 'r')), 0);
  EXPECT_EQ(closeAll().failure, 0);
  EXPECT_EQ(readFile(path("out.fos")), "new\r\n\r\n" + std::string(512, 'r') + "\r\n");
}

// A record built in place gets its CR LF in the room behind it; a room
// without two bytes to spare is left as it is and the record copied.
TEST_F(RecordChannelTest, RecordInPlaceUsesOnlyItsRoom) {
  ASSERT_EQ(connect(kOutputChannel, nameField("out.fos")), 0);
  std::string room = "row##|";
  // The span covers "row##", so a 3-byte record has two spare bytes. CR LF goes into bytes 3 and
  // 4, and the '|' outside the span stays untouched.
  ASSERT_EQ(writeRecordInPlace(kOutputChannel, std::span(room).first(5), 3), 0);
  EXPECT_EQ(room, "row\r\n|");
  room = "abcd#|";
  // With 4 bytes used out of 5 there is one spare byte, and with 5 there are none. In both cases
  // the room is unchanged and the record is copied for writing.
  ASSERT_EQ(writeRecordInPlace(kOutputChannel, std::span(room).first(5), 4), 0);
  ASSERT_EQ(writeRecordInPlace(kOutputChannel, std::span(room).first(5), 5), 0);
  EXPECT_EQ(room, "abcd#|");
  EXPECT_EQ(closeAll().failure, 0);
  EXPECT_EQ(readFile(path("out.fos")), "row\r\nabcd\r\nabcd#\r\n");
}

// A channel that is connected and closed without any write leaves the file exactly as it was.
TEST_F(RecordChannelTest, OutputUntouchedWhenNothingIsWritten) {
  writeFile(path("out.fos"), "keep me\n");
  ASSERT_EQ(connect(kOutputChannel, nameField("out.fos")), 0);
  EXPECT_EQ(closeAll().failure, 0);
  EXPECT_EQ(readFile(path("out.fos")), "keep me\n");
}

TEST_F(RecordChannelTest, StandardOutputFileReceivesCrLfRecords) {
  // Writing to console output in the child lands in the fixture's standard-output file with CR LF
  // appended.
  auto result = inChild([] { return writeRecord(kConsoleOutput, " input file name (*.fos)"); });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, " input file name (*.fos)\r\n");
}

TEST_F(RecordChannelTest, FullDeviceGivesWriteErrorWithErrno) {
  ASSERT_EQ(connect(kOutputChannel, nameField("/dev/full")), 0);
  // The write to /dev/full fails with 38, and the platform errno ENOSPC stays available through
  // channelPlatformError.
  EXPECT_EQ(writeRecord(kOutputChannel, "row"), 38);
  EXPECT_EQ(channelPlatformError(kOutputChannel), ENOSPC);
}

// Records the size asked of each write call, before any fault or short-write limit applies.
std::vector<std::size_t> writeSizes;
std::size_t writeLimit = 0;  // 0: no short writes
int writeFails = 0, truncateFails = 0, closeFails = 0, readFails = 0;
std::size_t growLimit = 0;  // 0: every growth allowed
ssize_t fakeWrite(int fd, const void* data, std::size_t size) {
  writeSizes.push_back(size);
  if (writeFails != 0) {
    errno = writeFails;
    return -1;
  }
  return platform::system().write(fd, data, writeLimit != 0 && size > writeLimit ? writeLimit : size);
}
int fakeFtruncate(int fd, off_t length) {
  if (truncateFails == 0) return platform::system().ftruncate(fd, length);
  errno = truncateFails;
  return -1;
}
// The descriptor is really closed before the failure is reported, so the fault leaks no
// descriptors.
int fakeClose(int fd) {
  platform::system().close(fd);
  if (closeFails == 0) return 0;
  errno = closeFails;
  return -1;
}
ssize_t fakeRead(int fd, void* data, std::size_t size) {
  if (readFails == 0) return platform::system().read(fd, data, size);
  errno = readFails;
  return -1;
}
// Growth up to growLimit bytes is allowed; larger requests are refused, which the channel reports
// as 98 on reading and 66 on writing.
bool fakeGrow(platform::Growth, std::size_t bytes) { return growLimit == 0 || bytes <= growLimit; }

class RecordChannelFaultTest : public RecordChannelTest {
 protected:
  void SetUp() override {
    RecordChannelTest::SetUp();
    writeSizes.clear();
    writeLimit = growLimit = 0;
    writeFails = truncateFails = closeFails = readFails = 0;
    platform::Calls calls = platform::system();
    calls.write = fakeWrite;
    calls.ftruncate = fakeFtruncate;
    calls.close = fakeClose;
    calls.read = fakeRead;
    calls.mayGrow = fakeGrow;
    // The fakes go straight into current(); the fixture's TearDown restores system() afterwards.
    platform::current() = calls;
  }
};

TEST_F(RecordChannelFaultTest, OneWritePerRecordInPiecesOf131072) {
  ASSERT_EQ(connect(kOutputChannel, nameField("out.fos")), 0);
  ASSERT_EQ(writeRecord(kOutputChannel, "short"), 0);
  ASSERT_EQ(writeRecord(kOutputChannel, std::string(300000, 'w')), 0);
  // "short\r\n" is 7 bytes in one write. 300000 + 2 = 300002 = 131072 * 2 + 37858, so a large
  // record goes out in 131072-byte pieces.
  EXPECT_EQ(writeSizes, (std::vector<std::size_t>{7, 131072, 131072, 37858}));
  EXPECT_EQ(fs::file_size(path("out.fos")), 7u + 300002u);
}

// Each write takes at most 1000 bytes, and all 5002 bytes must still arrive in order.
TEST_F(RecordChannelFaultTest, ShortWritesAreContinued) {
  writeLimit = 1000;
  const std::string record(5000, 's');
  ASSERT_EQ(connect(kOutputChannel, nameField("out.fos")), 0);
  ASSERT_EQ(writeRecord(kOutputChannel, record), 0);
  closeAll();
  EXPECT_EQ(readFile(path("out.fos")), record + "\r\n");
}

TEST_F(RecordChannelFaultTest, PlatformFailuresGiveTheirNumbers) {
  struct Case {
    const char* label;
    int* fault;
    int error;
    int failure;
  };
  // "cut" fails ftruncate. The first record on an existing file truncates it, so a failed truncate
  // surfaces as write failure 38.
  const Case cases[] = {
      {"write", &writeFails, EIO, 38},
      {"disk full", &writeFails, ENOSPC, 38},
      {"cut", &truncateFails, EIO, 38},
      {"read", &readFails, EIO, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetChannels();
    writeFile(path("f.fos"), "line\n");
    *c.fault = c.error;
    ASSERT_EQ(connect(kOutputChannel, nameField("f.fos")), 0);
    ChannelRecord record;
    // Only the read case (39) reads; the other cases write.
    int failure = c.failure == 39 ? readRecord(kOutputChannel, RecordMode::fixedField, record)
                                  : writeRecord(kOutputChannel, "row");
    *c.fault = 0;
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(channelPlatformError(kOutputChannel), c.error);
  }
}

TEST_F(RecordChannelFaultTest, BufferGrowthFailures) {
  // The first line fits, but the 9000-byte line needs more than 8192 bytes of buffer and is
  // refused with 98.
  growLimit = 8192;
  writeFile(path("long.txt"), "short\n" + std::string(9000, 'l') + "\n");
  ASSERT_EQ(connect(kReflectionChannel, nameField("long.txt")), 0);
  ChannelRecord record;
  EXPECT_EQ(readRecord(kReflectionChannel, RecordMode::fixedField, record), 0);
  EXPECT_EQ(readRecord(kReflectionChannel, RecordMode::fixedField, record), 98);

  writeFile(path("out.fos"), "old\n");
  ASSERT_EQ(connect(kOutputChannel, nameField("out.fos")), 0);
  // 8190 + CR LF = 8192 fits; 8191 + 2 = 8193 is refused with 66. The file then holds only the
  // first record, because the old "old\n" was cut when that record was written.
  EXPECT_EQ(writeRecord(kOutputChannel, std::string(8190, 'o')), 0);
  EXPECT_EQ(writeRecord(kOutputChannel, std::string(8191, 'o')), 66);
  EXPECT_EQ(fs::file_size(path("out.fos")), 8192u);
}

// Every close reports EIO. closeAll names the first channel in channel order as failing with 28
// but still closes every channel.
TEST_F(RecordChannelFaultTest, CloseFailureIsReportedForTheFirstChannelAndAllAreClosed) {
  closeFails = EIO;
  ASSERT_EQ(connect(kReflectionChannel, nameField("a.fos")), 0);
  ASSERT_EQ(connect(kOutputChannel, nameField("c.fos")), 0);
  CloseResult result = closeAll();
  EXPECT_EQ(result.failure, 28);
  EXPECT_EQ(result.channel, kReflectionChannel);
  // The output channel stays closed after the failed close, so a later write gets 38 rather than
  // reopening the file.
  EXPECT_EQ(writeRecord(kOutputChannel, "late"), 38);  // closed, not torn open again
  closeFails = 0;
  // The second closeAll reports 0, since every channel was already closed and none is closed
  // again.
  EXPECT_EQ(closeAll().failure, 0);  // nothing is closed twice
}

}  // namespace
}  // namespace beamcorr::textio
