// Sound tags for test movies: DefineSound, StartSound, SoundStreamHead and
// blocks, with uncompressed and ADPCM data made from given samples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swfw {

// The format byte: codec UB[4], rate code UB[2], 16-bit, stereo.
uint8_t SoundFormatByte(int codec, int rateCode, bool is16, bool stereo);

// Interleaved samples as the format stores them: 16-bit little-endian, or
// 8-bit unsigned (the top byte of each sample plus 128).
std::vector<uint8_t> PcmData(const std::vector<int16_t>& samples, bool is16);
// ADPCM data of interleaved samples, `bits` (2 to 5) per code, packets of
// 4096 frames, each code chosen to land nearest the sample.
std::vector<uint8_t> AdpcmData(const std::vector<int16_t>& samples, int channels, int bits);

std::vector<uint8_t> DefineSoundBody(uint16_t id, uint8_t format, uint32_t sampleCount,
                                     const std::vector<uint8_t>& data);

struct SoundInfoFields {
  bool syncStop = false, noMultiple = false;
  bool hasIn = false, hasOut = false;
  uint32_t inPoint = 0, outPoint = 0;
  int loops = -1;  // -1: no loop field
  struct Point {
    uint32_t pos44;
    uint16_t left, right;
  };
  std::vector<Point> envelope;
};
std::vector<uint8_t> SoundInfoBytes(const SoundInfoFields& s);
std::vector<uint8_t> StartSoundBody(uint16_t id, const SoundInfoFields& s);

// SoundStreamHead/SoundStreamHead2: the playback and the stream format bytes.
std::vector<uint8_t> SoundStreamHeadBody(uint8_t format, uint16_t samplesPerBlock);

// A tone: amplitude * sin(2 pi hz t), frames at rate, the same in each channel.
std::vector<int16_t> Tone(double hz, int rate, size_t frames, int channels, double amplitude);

}  // namespace swfw

namespace swfw {

// MP3 frames of interleaved samples (LAME, constant bit rate kbps).
std::vector<uint8_t> Mp3Data(const std::vector<int16_t>& samples, int channels, int rate, int kbps);

// Mono samples at rate (rateCode its code) in codec "pcm", "adpcm" or
// "mp3", with the format byte; MP3 data comes without its SeekSamples.
bool EncodeSound(const std::string& codec, const std::vector<int16_t>& samples, int rateCode, int rate,
                 std::vector<uint8_t>* data, uint8_t* format, std::string* why);

// A movie whose every frame carries a block of stream sound (a tone of
// streamHz in streamCodec: "pcm", "adpcm" or "mp3"; empty for none) and
// whose first frame starts an event sound (a tone of eventHz, one second,
// in eventCodec; empty for none). The stage shows colour.
class Tags;
bool SoundMovie(Tags* tags, const std::string& streamCodec, const std::string& eventCodec, double fps,
                int frames, uint32_t colour, std::string* why);
// The same sound in a timeline of its own (a sprite's, say): the event
// sound's DefineSound (id 1) goes into dictionary, the rest into timeline.
bool SoundTimeline(Tags* timeline, Tags* dictionary, const std::string& streamCodec, const std::string& eventCodec,
                   double fps, int frames, std::string* why);

}  // namespace swfw
