// Sound decoding and mixing: formats, hand-worked ADPCM codes, tones
// through each codec, and what the mixer makes of sound info.
#include <lame/lame.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "gtest/gtest.h"
#include "sound/mixer.h"
#include "sound/movie_sound.h"
#include "sound/mp3_header.h"
#include "sound/mp3_mpg123.h"
#include "sound/sound.h"
#include "sound_writer.h"

namespace {

using sound::Format;
using sound::Mixer;
using sound::Pcm;
using sound::SoundInfo;

TEST(SoundFormat, ByteFieldsAndNames) {
  struct Case {
    uint8_t byte;
    int codec, rate;
    bool is16, stereo;
    bool decodable;
  } cases[] = {
      {0x3F, sound::kPcmLittle, 44100, true, true, true},
      {0x10, sound::kAdpcm, 5512, false, false, true},
      {0x2A, sound::kMp3, 22050, true, false, true},
      {0x05, sound::kPcmNative, 11025, false, true, true},
      {0x6E, sound::kNellymoser, 44100, true, false, false},
      {0xB2, sound::kSpeex, 5512, true, false, false},
  };
  for (const Case& c : cases) {
    Format f = sound::ParseFormat(c.byte);
    EXPECT_EQ(f.codec, c.codec) << int(c.byte);
    EXPECT_EQ(f.Rate(), c.rate) << int(c.byte);
    EXPECT_EQ(f.is16, c.is16) << int(c.byte);
    EXPECT_EQ(f.stereo, c.stereo) << int(c.byte);
    EXPECT_EQ(sound::CanDecode(f.codec), c.decodable) << int(c.byte);
  }
  EXPECT_STREQ(sound::CodecName(sound::kSpeex), "Speex");
}

TEST(SoundPcm, EightBitIsUnsignedSixteenBitLittleEndian) {
  Format f8 = sound::ParseFormat(swfw::SoundFormatByte(3, 1, false, true));
  const uint8_t b8[] = {128, 255, 0, 129, 7};  // the odd last byte is half a frame
  Pcm p;
  sound::DecodePcm(f8, b8, sizeof b8, sound::kMaxFrames, &p);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.rate, 11025);
  EXPECT_EQ(p.samples, (std::vector<int16_t>{0, 127 * 256, -128 * 256, 256}));

  Format f16 = sound::ParseFormat(swfw::SoundFormatByte(0, 3, true, false));
  const uint8_t b16[] = {0x34, 0x12, 0x00, 0x80, 0xFF};
  Pcm q;
  sound::DecodePcm(f16, b16, sizeof b16, 1, &q);  // capped at one frame
  EXPECT_EQ(q.samples, (std::vector<int16_t>{0x1234}));
}

TEST(SoundAdpcm, HandWorkedCodes) {
  // 4-bit codes from sample 0 at index 0 (step 7):
  //   0111: 7/8 + 7 + 3 + 1 = 11 -> 11, index +8 -> 8 (step 16)
  //   1000: sign only, 16/8 = 2 -> 9, index -1 -> 7 (step 14)
  //   0100: 14/8 + 14 = 15 -> 24, index +2 -> 9
  sound::AdpcmState s;
  EXPECT_EQ(s.Decode(0x7, 4), 11);
  EXPECT_EQ(s.index, 8);
  EXPECT_EQ(s.Decode(0x8, 4), 9);
  EXPECT_EQ(s.index, 7);
  EXPECT_EQ(s.Decode(0x4, 4), 24);
  EXPECT_EQ(s.index, 9);
  // 2-bit: step 7: 01 -> 7/2 + 7 = 10, index +2; 10 -> -(9/2) = -4 from 10 -> 6.
  sound::AdpcmState t;
  EXPECT_EQ(t.Decode(0x1, 2), 10);
  EXPECT_EQ(t.index, 2);
  EXPECT_EQ(t.Decode(0x2, 2), 6);
  // 5-bit: 01111 at step 7: 7/16 + 7 + 3 + 1 + 0 = 11, index +16.
  sound::AdpcmState u;
  EXPECT_EQ(u.Decode(0xF, 5), 11);
  EXPECT_EQ(u.index, 16);
  // Saturation at both ends, and the index stays within the table.
  sound::AdpcmState v;
  v.sample = 32000;
  v.index = 88;
  EXPECT_EQ(v.Decode(0x7, 4), 32767);
  EXPECT_EQ(v.index, 88);
  v.sample = -32000;
  EXPECT_EQ(v.Decode(0xF, 4), -32768);
  sound::AdpcmState w;
  w.Decode(0x0, 4);
  EXPECT_EQ(w.index, 0);
}

TEST(SoundAdpcm, PacketsStartFromTheirFirstSample) {
  // Two packets of a mono stream: the 4097th sample is given as it is.
  std::vector<int16_t> samples(4100, 0);
  samples[4096] = 12345;
  std::vector<uint8_t> data = swfw::AdpcmData(samples, 1, 4);
  // 2 + 22 + 4095*4 bits for the first packet, then 22 + 3*4.
  EXPECT_EQ(data.size(), (2 + 22 + 4095 * 4 + 22 + 3 * 4 + 7) / 8);
  Pcm p;
  ASSERT_TRUE(sound::DecodeAdpcm(sound::ParseFormat(0x16), data.data(), data.size(), sound::kMaxFrames, &p));
  ASSERT_EQ(p.Frames(), 4100u);
  EXPECT_EQ(p.samples[4096], 12345);
  EXPECT_EQ(p.samples[0], 0);
}

// Largest difference after the first few samples, where the step adapts.
int MaxError(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from) {
  int worst = 0;
  for (size_t i = from; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

TEST(SoundAdpcm, TonesSurviveEveryCodeSizeInMonoAndStereo) {
  // A 440 Hz tone at 22 kHz; more bits per code, smaller error.
  const int bound[] = {0, 0, 9000, 3000, 900, 300};
  for (int channels = 1; channels <= 2; ++channels) {
    std::vector<int16_t> tone = swfw::Tone(440, 22050, 6000, channels, 8000);
    for (int bits = 2; bits <= 5; ++bits) {
      std::vector<uint8_t> data = swfw::AdpcmData(tone, channels, bits);
      uint8_t fmt = swfw::SoundFormatByte(1, 2, true, channels == 2);
      std::vector<uint8_t> body = swfw::DefineSoundBody(1, fmt, 6000, data);
      Pcm p;
      std::string why;
      ASSERT_TRUE(sound::DecodeSoundData(sound::ParseFormat(fmt), body.data() + 3, body.size() - 3, nullptr, &p, &why))
          << why;
      ASSERT_EQ(p.Frames(), 6000u) << bits;
      EXPECT_LT(MaxError(tone, p.samples, 64 * channels), bound[bits]) << bits << " bits, " << channels << " channels";
    }
  }
}

TEST(SoundData, DeclaredCountCapsAndBadDataIsRefusedSafely) {
  std::vector<int16_t> tone = swfw::Tone(1000, 44100, 100, 1, 1000);
  std::vector<uint8_t> data = swfw::PcmData(tone, true);
  std::vector<uint8_t> body = swfw::DefineSoundBody(1, 0x3E, 40, data);
  Pcm p;
  std::string why;
  ASSERT_TRUE(sound::DecodeSoundData(sound::ParseFormat(0x3E), body.data() + 3, body.size() - 3, nullptr, &p, &why));
  EXPECT_EQ(p.Frames(), 40u);

  EXPECT_FALSE(sound::DecodeSoundData(sound::ParseFormat(0x3E), body.data() + 3, 2, nullptr, &p, &why));
  EXPECT_FALSE(sound::DecodeSoundData(sound::ParseFormat(0x6E), body.data() + 3, body.size() - 3, nullptr, &p, &why));
  EXPECT_EQ(why, "Nellymoser sound is not played");
  // MP3 without a decoder, and ADPCM cut inside its first packet header.
  EXPECT_FALSE(sound::DecodeSoundData(sound::ParseFormat(0x2E), body.data() + 3, body.size() - 3, nullptr, &p, &why));
  const uint8_t cut[] = {10, 0, 0, 0, 0x80, 0x12};
  EXPECT_FALSE(sound::DecodeSoundData(sound::ParseFormat(0x1E), cut, sizeof cut, nullptr, &p, &why));
}

std::vector<uint8_t> LameTone(int rate, int channels, size_t frames, std::vector<int16_t>* tone) {
  *tone = swfw::Tone(440, rate, frames, channels, 10000);
  lame_global_flags* g = lame_init();
  lame_set_in_samplerate(g, rate);
  lame_set_out_samplerate(g, rate);
  lame_set_num_channels(g, channels);
  lame_set_mode(g, channels == 2 ? JOINT_STEREO : MONO);
  lame_set_brate(g, 64);
  lame_set_quality(g, 5);
  lame_init_params(g);
  std::vector<uint8_t> out(frames * 2 + 16384);
  std::vector<int16_t> left(frames), right(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = (*tone)[i * channels];
    right[i] = (*tone)[i * channels + channels - 1];
  }
  int n = lame_encode_buffer(g, left.data(), right.data(), static_cast<int>(frames), out.data(),
                             static_cast<int>(out.size()));
  n += lame_encode_flush(g, out.data() + n, static_cast<int>(out.size()) - n);
  lame_close(g);
  out.resize(n);
  return out;
}

// Best normalised correlation of b against a over small shifts (the
// decoder's delay).
double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels) {
  double best = 0;
  for (int shift = 0; shift < 3000; ++shift) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i + shift < b.size() / channels && i < a.size() / channels && i < 8000; ++i) {
      double x = a[i * channels], y = b[(i + shift) * channels];
      ab += x * y, aa += x * x, bb += y * y;
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

TEST(SoundMp3, TonesDecodeAtEveryRateAndMode) {
  const struct {
    int rate, channels;
  } cases[] = {{11025, 1}, {22050, 2}, {44100, 1}, {44100, 2}};
  for (const auto& c : cases) {
    std::vector<int16_t> tone;
    std::vector<uint8_t> mp3 = LameTone(c.rate, c.channels, 20000, &tone);
    sound::Mp3FrameInfo info;
    size_t at = 0;
    ASSERT_TRUE(sound::FindMp3Frame(mp3.data(), mp3.size(), &at, &info));
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.samples, c.rate < 32000 ? 576 : 1152);
    // Frames follow each other by their computed sizes.
    sound::Mp3FrameInfo next;
    EXPECT_TRUE(sound::ParseMp3Frame(mp3.data() + at + info.bytes, mp3.size() - at - info.bytes, &next));
    std::vector<uint8_t> data = {0, 0};  // SeekSamples
    data.insert(data.end(), mp3.begin(), mp3.end());
    int rateCode = c.rate == 11025 ? 1 : c.rate == 22050 ? 2 : 3;
    uint8_t fmt = swfw::SoundFormatByte(2, rateCode, true, c.channels == 2);
    std::vector<uint8_t> body = swfw::DefineSoundBody(1, fmt, 20000, data);
    std::unique_ptr<sound::Mp3Decoder> dec = sound::NewMpg123Decoder();
    Pcm p;
    std::string why;
    ASSERT_TRUE(sound::DecodeSoundData(sound::ParseFormat(fmt), body.data() + 3, body.size() - 3, dec.get(), &p, &why))
        << why;
    EXPECT_EQ(p.rate, c.rate);
    EXPECT_EQ(p.channels, c.channels);
    EXPECT_GT(p.Frames(), 15000u);
    EXPECT_GT(Correlation(tone, p.samples, c.channels), 0.95) << c.rate << "/" << c.channels;
  }
  // Not MP3 at all.
  std::unique_ptr<sound::Mp3Decoder> dec = sound::NewMpg123Decoder();
  const uint8_t junk[] = {1, 0, 0, 0, 0, 0, 'n', 'o', 't', ' ', 'm', 'p', '3'};
  Pcm p;
  std::string why;
  sound::DecodeSoundData(sound::ParseFormat(0x2E), junk, sizeof junk, dec.get(), &p, &why);
  EXPECT_EQ(p.Frames(), 0u);
}

TEST(SoundInfoRecord, EveryFieldAndCutRecords) {
  swfw::SoundInfoFields fields;
  fields.noMultiple = true;
  fields.hasIn = fields.hasOut = true;
  fields.inPoint = 100;
  fields.outPoint = 70000;
  fields.loops = 3;
  fields.envelope = {{0, 32768, 0}, {44100, 0, 32768}};
  std::vector<uint8_t> b = swfw::SoundInfoBytes(fields);
  SoundInfo info;
  size_t used = 0;
  ASSERT_TRUE(sound::ParseSoundInfo(b.data(), b.size(), &info, &used));
  EXPECT_EQ(used, b.size());
  EXPECT_TRUE(info.noMultiple);
  EXPECT_FALSE(info.syncStop);
  EXPECT_EQ(info.inPoint, 100u);
  EXPECT_EQ(info.outPoint, 70000u);
  EXPECT_EQ(info.loops, 3);
  ASSERT_EQ(info.envelope.size(), 2u);
  EXPECT_EQ(info.envelope[1].pos44, 44100u);
  EXPECT_EQ(info.envelope[1].left, 0);
  for (size_t n = 0; n < b.size(); ++n) EXPECT_FALSE(sound::ParseSoundInfo(b.data(), n, &info, &used)) << n;
}

// Sounds for the mixer, kept for the whole test program (voices point at them).
const Pcm* Constant(int rate, int channels, size_t frames, int16_t value) {
  static std::vector<std::unique_ptr<Pcm>> kept;
  kept.emplace_back(new Pcm);
  Pcm* p = kept.back().get();
  p->rate = rate;
  p->channels = channels;
  p->samples.assign(frames * channels, value);
  return p;
}

std::vector<int16_t> MixFor(Mixer& m, size_t frames) {
  std::vector<int16_t> out(frames * 2);
  m.Mix(out.data(), frames);
  return out;
}

TEST(SoundMixer, RatesPointsLoopsAndEndings) {
  Mixer m;
  SoundInfo plain;
  // 100 frames at 11,025 Hz last 400 output frames; mono goes to both sides.
  m.Start(1, Constant(11025, 1, 100, 1000), plain);
  std::vector<int16_t> out = MixFor(m, 500);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 1000);
  EXPECT_EQ(out[2 * 399], 1000);
  EXPECT_EQ(out[2 * 400], 0);
  EXPECT_EQ(m.TakeFinished(), std::vector<int>{1});
  EXPECT_FALSE(m.Playing(1));

  // In and out points in 44.1 kHz samples, looped three times: 3 * 200.
  SoundInfo cut;
  cut.hasIn = cut.hasOut = true;
  cut.inPoint = 100;
  cut.outPoint = 300;
  cut.loops = 3;
  m.Start(2, Constant(44100, 2, 1000, -500), cut);
  out = MixFor(m, 700);
  EXPECT_EQ(out[2 * 599 + 1], -500);
  EXPECT_EQ(out[2 * 600], 0);
  EXPECT_EQ(m.TakeFinished(), std::vector<int>{2});

  // No multiple: a second start while playing is ignored; sync stop ends it.
  SoundInfo once;
  once.noMultiple = true;
  m.Start(3, Constant(44100, 1, 1000, 100), once);
  m.Start(3, Constant(44100, 1, 1000, 100), once);
  EXPECT_EQ(MixFor(m, 1)[0], 100);
  SoundInfo stop;
  stop.syncStop = true;
  m.Start(3, nullptr, stop);
  EXPECT_EQ(MixFor(m, 1)[0], 0);
  EXPECT_TRUE(m.TakeFinished().empty());  // stopped, not ended by itself
}

TEST(SoundMixer, EnvelopeTransformAndClipping) {
  Mixer m;
  SoundInfo env;
  env.envelope = {{0, 32768, 0}, {1000, 0, 32768}};
  m.Start(1, Constant(44100, 1, 2000, 10000), env);
  std::vector<int16_t> out = MixFor(m, 1500);
  EXPECT_EQ(out[0], 10000);
  EXPECT_EQ(out[1], 0);
  EXPECT_NEAR(out[2 * 500], 5000, 10);
  EXPECT_NEAR(out[2 * 500 + 1], 5000, 10);
  EXPECT_EQ(out[2 * 1200], 0);
  EXPECT_EQ(out[2 * 1200 + 1], 10000);

  Mixer pan;
  pan.Start(1, Constant(44100, 1, 10, 10000), SoundInfo(), sound::PanTransform(50, 50));
  out = MixFor(pan, 1);
  EXPECT_EQ(out[0], 2500);  // left at half, then half volume
  EXPECT_EQ(out[1], 5000);

  Mixer loud;
  for (int i = 0; i < 4; ++i) loud.Start(i, Constant(44100, 2, 10, 20000), SoundInfo());
  out = MixFor(loud, 1);
  EXPECT_EQ(out[0], 32767);
  // Voices beyond the limit push out the oldest.
  for (int i = 0; i < 40; ++i) loud.Start(100 + i, Constant(44100, 1, 10, 1), SoundInfo());
  EXPECT_FALSE(loud.Playing(0));
  EXPECT_TRUE(loud.Playing(139));
}

TEST(SoundMixer, StreamPlaysInOrderAndCountsWhatPlayed) {
  Mixer m;
  Pcm a = *Constant(22050, 1, 100, 300), b = *Constant(22050, 1, 100, -300);  // copies
  m.QueueStream(a);
  m.QueueStream(b);
  EXPECT_EQ(m.StreamQueued(), 400u);
  std::vector<int16_t> out = MixFor(m, 500);
  EXPECT_EQ(out[0], 300);
  EXPECT_EQ(out[2 * 250], -300);
  EXPECT_EQ(out[2 * 450], 0);  // ran dry: silence, and the count stops
  EXPECT_EQ(m.StreamPlayed(), 400u);
  EXPECT_EQ(m.StreamQueued(), 0u);
}

TEST(SoundMixer, OwnersTransformsStopsAndPositions) {
  Mixer m;
  // Owner 5's transform over its voice's own, the movie's over both.
  uint32_t a = m.Start(1, Constant(44100, 1, 44100, 8000), SoundInfo(), sound::PanTransform(-100, 100), 5);
  uint32_t b = m.Start(2, Constant(44100, 1, 44100, 1000), SoundInfo(), sound::Transform(), 6);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, a);
  sound::Transform half;
  half.volume = 50;
  m.SetOwnerTransform(5, half);
  sound::Transform swap;
  swap.ll = swap.rr = 0;
  swap.lr = swap.rl = 100;
  m.SetTransform(swap);
  std::vector<int16_t> out = MixFor(m, 441);
  EXPECT_EQ(out[0], 1000);  // owner 6's voice, untouched
  EXPECT_EQ(out[1], 4000 + 1000);  // owner 5's, panned left at half, then swapped
  m.SetTransform(sound::Transform());
  double ms = 0;
  EXPECT_TRUE(m.VoicePosition(a, &ms));
  EXPECT_DOUBLE_EQ(ms, 10);
  EXPECT_EQ(m.Owners(), (std::vector<int>{5, 6}));

  // Stopping by owner, all or by id; the stream goes with "all".
  m.QueueStream(*Constant(44100, 1, 4410, 300), 5);
  m.StopOwner(5, 2);  // owner 5 has no sound 2
  EXPECT_TRUE(m.Playing(1));
  m.StopOwner(5, 0);
  EXPECT_FALSE(m.Playing(1));
  EXPECT_FALSE(m.VoicePosition(a, &ms));
  EXPECT_EQ(m.StreamQueued(5), 0u);
  EXPECT_TRUE(m.Playing(2));

  // An owner that goes keeps its voices at the transform they had.
  m.SetOwnerTransform(6, half);
  m.RemoveOwner(6);
  out = MixFor(m, 1);
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(m.Owners(), (std::vector<int>{0, 5}));  // the voice now has none; 5 keeps an empty stream
  EXPECT_TRUE(m.TakeFinishedVoices().empty());
}

TEST(SoundMixer, FinishedVoicesInTheOrderTheyEndAndBounded) {
  Mixer m;
  uint32_t slow = m.Start(1, Constant(44100, 1, 300, 1), SoundInfo());
  uint32_t fast = m.Start(2, Constant(44100, 1, 100, 1), SoundInfo());
  uint32_t exact = m.Start(3, Constant(44100, 1, 500, 1), SoundInfo());
  MixFor(m, 500);
  // All three end in one call: by when they ended, the one that filled the
  // call exactly included.
  EXPECT_EQ(m.TakeFinishedVoices(), (std::vector<uint32_t>{fast, slow, exact}));
  // Nobody takes them: the list stays bounded.
  for (int i = 0; i < 10000; ++i) {
    m.Start(4, Constant(44100, 1, 1, 1), SoundInfo());
    MixFor(m, 1);
  }
  EXPECT_LE(m.TakeFinished().size(), 4096u);
}

TEST(SoundMixer, ComposeIsInnerThenOuter) {
  sound::Transform pan = sound::PanTransform(-100, 50), swap;
  swap.ll = swap.rr = 0;
  swap.lr = swap.rl = 100;
  sound::Transform t = sound::Compose(swap, pan);  // left only at half, then to the right
  EXPECT_DOUBLE_EQ(t.ll, 0);
  EXPECT_DOUBLE_EQ(t.lr, 50);
  EXPECT_DOUBLE_EQ(t.rl, 0);
  EXPECT_DOUBLE_EQ(t.rr, 0);
  EXPECT_DOUBLE_EQ(t.volume, 100);
}

TEST(SoundWav, HeaderAndData) {
  const int16_t s[] = {1, -1, 0x1234, 0};
  std::vector<uint8_t> w = sound::MakeWav(s, 2, 2, 44100);
  ASSERT_EQ(w.size(), 44u + 8);
  EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
  EXPECT_EQ(w[4], 44);  // 36 + 8
  EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(w[22], 2);                   // channels
  EXPECT_EQ(w[24] | w[25] << 8, 44100);  // rate
  EXPECT_EQ(w[32], 4);                   // block align
  EXPECT_EQ(std::memcmp(w.data() + 36, "data", 4), 0);
  EXPECT_EQ(w[44], 1);
  EXPECT_EQ(w[46], 0xFF);
  EXPECT_EQ(w[48], 0x34);
}

}  // namespace

namespace {

using sound::MovieSound;

TEST(MovieSoundTags, DefineStartStopAndStartByExportedName) {
  MovieSound ms;
  std::vector<int16_t> tone = swfw::Tone(500, 22050, 2205, 1, 6000);  // 0.1 s
  uint8_t fmt = swfw::SoundFormatByte(1, 2, true, false);
  std::vector<uint8_t> def = swfw::DefineSoundBody(7, fmt, 2205, swfw::AdpcmData(tone, 1, 4));
  ms.Tag(MovieSound::kDefineSound, def.data(), def.size());
  ASSERT_TRUE(ms.Sound(7));
  EXPECT_EQ(ms.Sound(7)->Frames(), 2205u);
  EXPECT_EQ(ms.Codecs().count("ADPCM"), 1u);

  std::vector<uint8_t> start = swfw::StartSoundBody(7, swfw::SoundInfoFields());
  ms.Tag(MovieSound::kStartSound, start.data(), start.size());
  EXPECT_TRUE(ms.mixer().Playing(7));
  swfw::SoundInfoFields stopInfo;
  stopInfo.syncStop = true;
  std::vector<uint8_t> stop = swfw::StartSoundBody(7, stopInfo);
  ms.Tag(MovieSound::kStartSound, stop.data(), stop.size());
  EXPECT_FALSE(ms.mixer().Playing(7));

  ms.Export(7, "chime");
  std::vector<uint8_t> byName = {'c', 'h', 'i', 'm', 'e', 0};
  std::vector<uint8_t> info = swfw::SoundInfoBytes(swfw::SoundInfoFields());
  byName.insert(byName.end(), info.begin(), info.end());
  ms.Tag(MovieSound::kStartSound2, byName.data(), byName.size());
  EXPECT_TRUE(ms.mixer().Playing(7));
  EXPECT_TRUE(ms.Problems().empty());

  // A codec the player does not play is named once, whatever the count.
  std::vector<uint8_t> nelly = swfw::DefineSoundBody(8, 0x6E, 10, std::vector<uint8_t>(20, 0));
  ms.Tag(MovieSound::kDefineSound, nelly.data(), nelly.size());
  ms.Tag(MovieSound::kDefineSound, nelly.data(), nelly.size());
  ASSERT_EQ(ms.Problems().size(), 1u);
  EXPECT_EQ(ms.Problems()[0], "sound 8: Nellymoser sound is not played");
  // Cut and unknown tags change nothing.
  ms.Tag(MovieSound::kStartSound, start.data(), 1);
  ms.Tag(MovieSound::kStartSound2, byName.data(), 3);
  ms.Tag(MovieSound::kSoundStreamBlock, def.data(), def.size());  // no head yet
  EXPECT_FALSE(ms.HasStream());
}

TEST(MovieSoundTags, StreamClockCountsMovieFrames) {
  // 10 fps, 11,025 Hz mono 16-bit: 1,102 samples per block, a frame each.
  MovieSound ms;
  ms.SetFrameRate(10);
  uint8_t fmt = swfw::SoundFormatByte(3, 1, true, false);
  std::vector<uint8_t> head = swfw::SoundStreamHeadBody(fmt, 1102);
  ms.Tag(MovieSound::kSoundStreamHead2, head.data(), head.size());
  std::vector<uint8_t> block = swfw::PcmData(swfw::Tone(300, 11025, 1103, 1, 4000), true);
  for (int i = 0; i < 5; ++i) ms.Tag(MovieSound::kSoundStreamBlock, block.data(), block.size());
  ASSERT_TRUE(ms.HasStream());
  EXPECT_EQ(ms.StreamFramesPlayed(), 0);
  std::vector<int16_t> out(4410 * 2 * 3);
  ms.mixer().Mix(out.data(), 4410 * 3);  // three frames' worth of output
  EXPECT_EQ(ms.StreamFramesPlayed(), 3);
  int peak = 0;
  for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 3500);
}

}  // namespace
