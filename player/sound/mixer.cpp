/*
 * Mixes sounds and streamed PCM blocks into one interleaved 16-bit stereo output, resampling by
 * linear interpolation. Start turns a sound into a voice and QueueStream appends blocks to an
 * owner's stream; nothing is heard until Mix advances both, sums them in a 32-bit accumulator and
 * then applies the global transform. An owner number groups voices with a stream so that they can
 * be transformed, stopped or removed together. Voices that play to their end are collected in a
 * list that the caller drains. MakeWav is separate and wraps samples in a WAV header.
 */
#include "mixer.h"

#include <algorithm>

namespace sound {

namespace {

// One whole source frame in 32.32 fixed point: the high 32 bits of a position are the frame index,
// the low 32 bits the fraction.
constexpr uint64_t kOne = 1ull << 32;

int32_t Clamp16(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(32767, std::max<int64_t>(-32768, v))); }

// The envelope's levels at output frame t (0..32768 each).
void EnvelopeAt(const std::vector<EnvelopePoint>& env, uint64_t t, int* left, int* right) {
  // No envelope means full level on both sides.
  if (env.empty()) {
    *left = *right = 32768;
    return;
  }
  if (t <= env.front().pos44) {
    *left = env.front().left;
    *right = env.front().right;
    return;
  }
  // Points must be in ascending order, or the unsigned t - a.pos44 could wrap. Levels of 0 at 0
  // and 32768 at 100 give 8192 at t = 25.
  for (size_t i = 1; i < env.size(); ++i) {
    const EnvelopePoint& a = env[i - 1];
    const EnvelopePoint& b = env[i];
    // The second test skips points sharing a position, which would otherwise divide by zero.
    if (t < b.pos44 && b.pos44 > a.pos44) {
      double f = static_cast<double>(t - a.pos44) / (b.pos44 - a.pos44);
      *left = static_cast<int>(a.left + (b.left - a.left) * f);
      *right = static_cast<int>(a.right + (b.right - a.right) * f);
      return;
    }
  }
  *left = env.back().left;
  *right = env.back().right;
}

// Linear interpolation between source frames i and i+1 at fraction f (0..2^32).
int SampleAt(const int16_t* s, size_t frames, int channels, size_t i, uint64_t f, int c) {
  int a = s[i * channels + c];
  // The last frame has no successor, so it is held instead of reading past the buffer.
  int b = i + 1 < frames ? s[(i + 1) * channels + c] : a;
  // The product needs 64 bits: a = 100, b = 200 and f = 2^31 give 150.
  return a + static_cast<int>(((static_cast<int64_t>(b) - a) * static_cast<int64_t>(f)) >> 32);
}

void ApplyTransform(const Transform& t, int64_t* l, int64_t* r) {
  // Both sides are computed before either is written, since each output needs both inputs.
  double nl = (*l * t.ll + *r * t.rl) / 100, nr = (*r * t.rr + *l * t.lr) / 100;
  *l = static_cast<int64_t>(nl * t.volume / 100);
  *r = static_cast<int64_t>(nr * t.volume / 100);
}

// Finished voices kept for a caller that never takes them.
constexpr size_t kMaxFinished = 4096;

}  // namespace

// Pan runs from -100 (left) to 100 (right) and is clamped. A pan of 40 gives ll = 60 and rr = 100.
Transform PanTransform(int pan, int volume) {
  Transform t;
  pan = std::min(100, std::max(-100, pan));
  // Panning turns the far side down; the near side stays full.
  t.ll = pan > 0 ? 100 - pan : 100;
  t.rr = pan < 0 ? 100 + pan : 100;
  t.volume = volume;
  return t;
}

Transform Compose(const Transform& outer, const Transform& inner) {
  // As 2x2 matrices [ll rl; lr rr] scaled by volume/100: outer * inner.
  double a = outer.volume / 100, b = inner.volume / 100;
  Transform t;
  t.ll = (outer.ll * inner.ll + outer.rl * inner.lr) / 100 * a * b;
  t.rl = (outer.ll * inner.rl + outer.rl * inner.rr) / 100 * a * b;
  t.lr = (outer.lr * inner.ll + outer.rr * inner.lr) / 100 * a * b;
  t.rr = (outer.lr * inner.rl + outer.rr * inner.rr) / 100 * a * b;
  // Both volumes are already multiplied into the matrix, so applying them again here would count
  // them twice.
  t.volume = 100;
  return t;
}

// Returns the new voice's handle, or 0 if nothing was started. The voice keeps the pcm pointer
// without copying samples, so the Pcm must outlive it.
uint32_t Mixer::Start(int id, const Pcm* pcm, const SoundInfo& info, Transform t, int owner) {
  if (info.syncStop) {
    Stop(id);
    return 0;
  }
  if (!pcm || pcm->Frames() == 0 || pcm->channels < 1 || pcm->channels > 2) return 0;
  if (info.noMultiple && Playing(id)) return 0;
  Voice v;
  v.id = id;
  v.owner = owner;
  v.pcm = pcm;
  v.info = info;
  v.t = t;
  // Source frames advanced per output frame. A sound at half of kRate gets 2^31, so each source
  // frame spans two output frames.
  v.step = (static_cast<uint64_t>(v.pcm->rate) << 32) / kRate;
  uint64_t frames = v.pcm->Frames();
  // In and out points count 44.1 kHz samples whatever the sound's rate.
  uint64_t in = info.hasIn ? static_cast<uint64_t>(info.inPoint) * v.step : 0;
  // Multiplying by step turns a point straight into a source position: at half of kRate, point
  // 1000 lands on source frame 500.
  uint64_t out = info.hasOut ? static_cast<uint64_t>(info.outPoint) * v.step : frames << 32;
  // Keeping end within the sample data is what lets MixVoice index without a bounds check of its
  // own.
  v.end = std::min(out, frames << 32);
  v.start = std::min(in, v.end);
  if (v.start >= v.end) return 0;
  v.pos = v.start;
  v.loopsLeft = std::max<int>(1, info.loops);
  v.handle = nextHandle_++;
  // Handle 0 means failure, so the counter skips it on wrapping.
  if (nextHandle_ == 0) nextHandle_ = 1;
  // At the limit the oldest voice makes room. It is dropped without an entry in finished_.
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back(std::move(v));
  return voices_.back().handle;
}

// An id of 0 selects all of the owner's voices and empties its stream too.
void Mixer::StopOwner(int owner, int id) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [=](const Voice& v) { return v.owner == owner && (id == 0 || v.id == id); }),
                voices_.end());
  if (id == 0) ClearStream(owner);
}

// Gives the position in the source, not the time since the start, so it jumps back on a loop. When
// the handle is not found, ms is left untouched.
bool Mixer::VoicePosition(uint32_t voice, double* ms) const {
  for (const Voice& v : voices_)
    if (v.handle == voice && voice) {
      *ms = static_cast<double>(v.pos >> 32) * 1000.0 / v.pcm->rate;
      return true;
    }
  return false;
}

// Shares its list with TakeFinished: calling either one empties it for both.
std::vector<uint32_t> Mixer::TakeFinishedVoices() {
  std::vector<uint32_t> out;
  for (const Finished& f : finished_) out.push_back(f.voice);
  finished_.clear();
  return out;
}

void Mixer::SetOwnerTransform(int owner, const Transform& t) {
  // Identity is stored as no entry; OwnerTransform then answers with a default Transform.
  if (t.Identity()) owners_.erase(owner);
  else owners_[owner] = t;
}

Transform Mixer::OwnerTransform(int owner) const {
  auto it = owners_.find(owner);
  return it == owners_.end() ? Transform() : it->second;
}

std::vector<int> Mixer::Owners() const {
  std::vector<int> out;
  for (const Voice& v : voices_) out.push_back(v.owner);
  for (const auto& s : streams_) out.push_back(s.first);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The owner's voices play on without it, while its stream is discarded along with its played
// count.
void Mixer::RemoveOwner(int owner) {
  auto it = owners_.find(owner);
  if (it != owners_.end()) {
    for (Voice& v : voices_)
      if (v.owner == owner) {
        // Folds the owner's transform into the voice so that its sound does not change once Mix
        // stops looking the owner up.
        v.t = Compose(it->second, v.t);
        v.owner = 0;
      }
    owners_.erase(it);
  } else {
    for (Voice& v : voices_)
      if (v.owner == owner) v.owner = 0;
  }
  streams_.erase(owner);
}

void Mixer::Stop(int id) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                voices_.end());
}

void Mixer::StopAll() {
  voices_.clear();
  // Streams are emptied but keep their entries, so StreamPlayed goes on counting from where it
  // was.
  for (auto& s : streams_) ClearStream(s.first);
}

bool Mixer::Playing(int id) const {
  return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

std::vector<int> Mixer::TakeFinished() {
  std::vector<int> out;
  for (const Finished& f : finished_) out.push_back(f.id);
  finished_.clear();
  return out;
}

void Mixer::QueueStream(const Pcm& block, int owner) {
  if (block.channels < 1 || block.channels > 2 || block.Frames() == 0) return;
  Stream& st = streams_[owner];
  Pcm& p = st.pcm;
  if (p.samples.empty() || p.rate != block.rate || p.channels != block.channels) {
    // A new format is taken up only once all queued samples have been read; the position restarts
    // with it.
    if (st.read * p.channels >= p.samples.size()) {
      p.samples.clear();
      st.read = 0;
      st.frac = 0;
      p.rate = block.rate;
      p.channels = block.channels;
    } else if (p.rate != block.rate || p.channels != block.channels) {
      return;  // a stream does not change its format midway
    }
  }
  // Drop what has been played before the queue grows.
  if (st.read > 0 && st.read * 2 >= p.Frames()) {
    p.samples.erase(p.samples.begin(), p.samples.begin() + static_cast<long>(st.read * p.channels));
    st.read = 0;
  }
  p.samples.insert(p.samples.end(), block.samples.begin(), block.samples.end());
}

void Mixer::ClearStream(int owner) {
  auto it = streams_.find(owner);
  if (it == streams_.end()) return;
  it->second.pcm.samples.clear();
  it->second.read = 0;
  it->second.frac = 0;
}

uint64_t Mixer::StreamPlayed(int owner) const {
  auto it = streams_.find(owner);
  return it == streams_.end() ? 0 : it->second.played;
}

uint64_t Mixer::StreamQueued(int owner) const {
  auto it = streams_.find(owner);
  if (it == streams_.end() || it->second.pcm.rate <= 0) return 0;
  const Stream& st = it->second;
  // The read position can step beyond the last frame when the source is faster than kRate, and the
  // unsigned difference would then wrap.
  uint64_t left = st.pcm.Frames() > st.read ? st.pcm.Frames() - st.read : 0;
  return left * kRate / st.pcm.rate;
}

// Adds one voice to acc. Returns false when it has ended, with ended set to the output frame where
// that happened.
bool Mixer::MixVoice(Voice& v, const Transform& t, int32_t* acc, size_t frames, size_t* ended) {
  const Pcm& p = *v.pcm;
  const int16_t* s = p.samples.data();
  size_t n = p.Frames();
  for (size_t i = 0; i < frames; ++i) {
    if (v.pos >= v.end) {
      if (--v.loopsLeft <= 0) {
        *ended = i;
        return false;
      }
      // Carries the overshoot into the next pass so that looping keeps its timing. If the region
      // is shorter than the overshoot, the pass begins at start.
      v.pos = v.start + (v.pos - v.end);
      if (v.pos >= v.end) v.pos = v.start;
    }
    size_t idx = static_cast<size_t>(v.pos >> 32);
    uint64_t frac = v.pos & (kOne - 1);
    int64_t l = SampleAt(s, n, p.channels, idx, frac, 0);
    int64_t r = p.channels == 2 ? SampleAt(s, n, p.channels, idx, frac, 1) : l;
    int el, er;
    // elapsed is not reset on a loop, so the envelope spans the whole voice rather than one pass.
    EnvelopeAt(v.info.envelope, v.elapsed, &el, &er);
    l = l * el / 32768;
    r = r * er / 32768;
    ApplyTransform(t, &l, &r);
    acc[2 * i] += static_cast<int32_t>(l);
    acc[2 * i + 1] += static_cast<int32_t>(r);
    v.pos += v.step;
    ++v.elapsed;
  }
  // A sound that ends with the buffer has ended now, not at the next call.
  if (v.pos >= v.end && v.loopsLeft <= 1) {
    *ended = frames;
    return false;
  }
  return true;
}

void Mixer::MixStream(Stream& st, const Transform& t, int32_t* acc, size_t frames) {
  const Pcm& p = st.pcm;
  if (p.rate <= 0) return;
  uint64_t step = (static_cast<uint64_t>(p.rate) << 32) / kRate;
  size_t n = p.Frames();
  const int16_t* s = p.samples.data();
  bool plain = t.Identity();
  // When the queue runs dry the rest of the buffer gets nothing from this stream, and played
  // stands still.
  for (size_t i = 0; i < frames && st.read < n; ++i) {
    int64_t l = SampleAt(s, n, p.channels, st.read, st.frac, 0);
    int64_t r = p.channels == 2 ? SampleAt(s, n, p.channels, st.read, st.frac, 1) : l;
    if (!plain) ApplyTransform(t, &l, &r);
    acc[2 * i] += static_cast<int32_t>(l);
    acc[2 * i + 1] += static_cast<int32_t>(r);
    st.frac += step;
    st.read += static_cast<size_t>(st.frac >> 32);
    st.frac &= kOne - 1;
    ++st.played;
  }
}

void Mixer::Mix(int16_t* out, size_t frames) {
  acc_.assign(frames * 2, 0);
  // Voices that end here are told in the order they ended.
  std::vector<size_t> endedAt;  // output frame of each new entry of finished_
  // Discards the oldest half, and must come before first is taken, which marks where this call's
  // entries begin.
  if (finished_.size() >= kMaxFinished) finished_.erase(finished_.begin(), finished_.begin() + kMaxFinished / 2);
  size_t first = finished_.size();
  for (size_t i = 0; i < voices_.size();) {
    Voice& v = voices_[i];
    Transform t = v.owner ? Compose(OwnerTransform(v.owner), v.t) : v.t;
    size_t at = frames;
    if (MixVoice(v, t, acc_.data(), frames, &at)) {
      ++i;
      continue;
    }
    // Insertion sort by end frame, ties keeping voice order: ends at 300, 100 and 300 are reported
    // as second, first, third voice.
    size_t k = endedAt.size();
    while (k > 0 && endedAt[k - 1] > at) --k;
    endedAt.insert(endedAt.begin() + static_cast<long>(k), at);
    finished_.insert(finished_.begin() + static_cast<long>(first + k), Finished{v.id, v.handle});
    // Must follow the use of v, which refers into voices_. i stays put because the next voice
    // moves into this slot.
    voices_.erase(voices_.begin() + static_cast<long>(i));
  }
  for (auto& s : streams_) MixStream(s.second, OwnerTransform(s.first), acc_.data(), frames);
  for (size_t i = 0; i < frames; ++i) {
    int64_t l = acc_[2 * i], r = acc_[2 * i + 1];
    ApplyTransform(global_, &l, &r);
    // Clamping waits until everything is summed, so loud voices that cancel each other out are not
    // clipped on the way.
    out[2 * i] = static_cast<int16_t>(Clamp16(l));
    out[2 * i + 1] = static_cast<int16_t>(Clamp16(r));
  }
}

std::vector<uint8_t> MakeWav(const int16_t* samples, size_t frames, int channels, int rate) {
  std::vector<uint8_t> w;
  uint32_t data = static_cast<uint32_t>(frames * channels * 2);
  // Writes the low byte first, as WAV requires, whatever the host's byte order.
  auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&w](uint32_t v) { w.push_back(static_cast<uint8_t>(v)); w.push_back(static_cast<uint8_t>(v >> 8)); };
  auto tag = [&w](const char* t) { w.insert(w.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 100 stereo frames make 400 data bytes, a size
  // of 436 and a file of 444.
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(channels);
  u32(rate);
  u32(rate * channels * 2);
  u16(channels * 2);
  u16(16);
  tag("data");
  u32(data);
  for (size_t i = 0; i < frames * channels; ++i) u16(static_cast<uint16_t>(samples[i]));
  return w;
}

}  // namespace sound
