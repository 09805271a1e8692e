#include "mixer_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A mixer with one speakers line; every step can be made to fail.
struct FakeMixer : MixerPort {
  bool openOk = true, lineOk = true, controlOk = true, readOk = true;
  unsigned channels = 2;
  bool uniform = false;
  std::vector<uint32_t> values{0, 0};  // what the control holds
  int opens = 0, closes = 0, writes = 0;
  unsigned lastReadCount = 0, lastWriteCount = 0;

  bool Open() override { ++opens; return openOk; }
  bool GetSpeakersLine(unsigned* n) override { *n = channels; return lineOk; }
  bool GetMuteControl(bool* u) override { *u = uniform; return controlOk; }
  bool ReadMute(unsigned count, uint32_t* v) override {
    lastReadCount = count;
    if (!readOk || count > values.size()) return false;
    for (unsigned i = 0; i < count; ++i) v[i] = values[i];
    return true;
  }
  void WriteMute(unsigned count, const uint32_t* v) override {
    ++writes;
    lastWriteCount = count;
    for (unsigned i = 0; i < count && i < values.size(); ++i) values[i] = v[i];
  }
  void Close() override { ++closes; }
};

TEST(MuteSpeakers, MutesUnmutedSpeakersAndUnmuteRestoresThem) {
  FakeMixer m;
  EXPECT_EQ(MuteSpeakersOn(m), 1);
  EXPECT_EQ(m.values, (std::vector<uint32_t>{1, 1}));
  UnmuteSpeakersOn(m);
  EXPECT_EQ(m.values, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(m.opens, 2);
  EXPECT_EQ(m.closes, 2);
}

TEST(MuteSpeakers, AlreadyMutedIsLeftAlone) {
  FakeMixer m;
  m.values = {1, 1};
  EXPECT_EQ(MuteSpeakersOn(m), 0);
  EXPECT_EQ(m.writes, 0);
  EXPECT_EQ(m.closes, 1);
}

TEST(MuteSpeakers, OneUnmutedEndChannelIsEnough) {
  for (auto start : {std::vector<uint32_t>{0, 1}, std::vector<uint32_t>{1, 0},
                     std::vector<uint32_t>{1, 2}}) {
    FakeMixer m;
    m.values = start;
    EXPECT_EQ(MuteSpeakersOn(m), 1) << start[0] << "," << start[1];
    EXPECT_EQ(m.values, (std::vector<uint32_t>{1, 1}));
  }
}

TEST(MuteSpeakers, OnlyFirstAndLastOfManyChannelsSwitch) {
  FakeMixer m;
  m.channels = 4;
  m.values = {0, 0, 1, 0};
  EXPECT_EQ(MuteSpeakersOn(m), 1);
  EXPECT_EQ(m.lastReadCount, 4u);
  EXPECT_EQ(m.values, (std::vector<uint32_t>{1, 0, 1, 1}));
  m.values = {1, 1, 0, 1};
  UnmuteSpeakersOn(m);
  EXPECT_EQ(m.values, (std::vector<uint32_t>{0, 1, 0, 0}));
}

TEST(MuteSpeakers, UniformControlUsesOneValue) {
  FakeMixer m;
  m.channels = 6;
  m.uniform = true;
  m.values = {0};
  EXPECT_EQ(MuteSpeakersOn(m), 1);
  EXPECT_EQ(m.lastReadCount, 1u);
  EXPECT_EQ(m.lastWriteCount, 1u);
  EXPECT_EQ(m.values, (std::vector<uint32_t>{1}));
}

TEST(MuteSpeakers, EveryFailedStepChangesNothing) {
  struct Case { const char* what; void (*fail)(FakeMixer&); int closes; };
  const Case cases[] = {
      {"no mixer", [](FakeMixer& m) { m.openOk = false; }, 0},
      {"no speakers line", [](FakeMixer& m) { m.lineOk = false; }, 1},
      {"no mute control", [](FakeMixer& m) { m.controlOk = false; }, 1},
      {"values unreadable", [](FakeMixer& m) { m.readOk = false; }, 1},
      {"line without channels", [](FakeMixer& m) { m.channels = 0; }, 1},
  };
  for (const Case& c : cases) {
    FakeMixer m;
    c.fail(m);
    EXPECT_EQ(MuteSpeakersOn(m), 0) << c.what;
    UnmuteSpeakersOn(m);
    EXPECT_EQ(m.writes, 0) << c.what;
    EXPECT_EQ(m.values, (std::vector<uint32_t>{0, 0})) << c.what;
    EXPECT_EQ(m.closes, 2 * c.closes) << c.what;
  }
}

TEST(UnmuteSpeakers, ClearsWhateverWasThere) {
  FakeMixer m;
  m.values = {1, 0};
  UnmuteSpeakersOn(m);
  EXPECT_EQ(m.writes, 1);
  EXPECT_EQ(m.values, (std::vector<uint32_t>{0, 0}));
}

}  // namespace
