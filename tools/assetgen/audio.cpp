/*
 * Sounds are built by summing decaying sine modes and filtered noise bursts into a float buffer,
 * which can then be given a reverb, levelled and packed into a 16-bit WAV. Nothing limits the
 * level while parts are added, so finish belongs after the last addition and before saveWav, which
 * clamps whatever exceeds full scale. Filters and delay lines carry state from one sample to the
 * next, so samples must pass through them in time order.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "output.h"

namespace p8::assetgen {

namespace {
}

// The three kinds share their poles and differ in their zeros.
Biquad Biquad::section(Kind kind, float hz, float q) {
  // Every coefficient is divided by a0 because process has no a0 term. At hz = 11025, w is a
  // quarter turn and c is 0, so a lowpass with q = 0.707 gets b0 = 0.293 and b1 = 0.586.
  Biquad f;
  float w = kTwoPi * hz / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  float a0 = 1 + alpha;
  switch (kind) {
    case Kind::Lowpass:
      f.b0_ = f.b2_ = (1 - c) / 2 / a0;
      f.b1_ = (1 - c) / a0;
      break;
    case Kind::Highpass:
      f.b0_ = f.b2_ = (1 + c) / 2 / a0;
      f.b1_ = -(1 + c) / a0;
      break;
    case Kind::Bandpass:
      f.b0_ = alpha / a0;
      f.b1_ = 0;
      f.b2_ = -alpha / a0;
      break;
  }
  f.a1_ = -2 * c / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::lowpass(float hz, float q) { return section(Kind::Lowpass, hz, q); }
Biquad Biquad::highpass(float hz, float q) { return section(Kind::Highpass, hz, q); }
Biquad Biquad::bandpass(float hz, float q) { return section(Kind::Bandpass, hz, q); }

// Note 69 is 440 Hz and twelve steps double it, so 81 gives 880; fractional notes work too.
float midiHz(float note) { return 440.f * std::pow(2.f, (note - 69.f) / 12.f); }

void addModes(Sound& s, float start, const std::vector<Mode>& modes, bool loop) {
  long i0 = long(start * kSampleRate);
  for (const Mode& m : modes) {
    long len = long(m.decay * 7.f * kSampleRate);  // until about -60 dB
    float w = kTwoPi * m.hz / kSampleRate;
    // Per-sample decay factor: repeated multiplication replaces an exp call for each sample.
    float k = std::exp(-1.f / (m.decay * kSampleRate));
    float env = m.amp;
    // A 0.3 ms rise keeps the onset from clicking while staying percussive.
    long rise = long(0.0003f * kSampleRate) + 1;
    for (long j = 0; j < len; ++j) {
      float r = j < rise ? float(j) / rise : 1.f;
      // With loop set the buffer must not be empty, because addAt takes the index modulo its size.
      s.addAt(i0 + j, env * r * std::sin(w * j), loop);
      env *= k;
    }
  }
}

void addNoiseBurst(Sound& s, float start, float dur, float amp, float attack, float decay,
                   Biquad filter, uint32_t seed) {
  // The filter arrives by value, so its state changes here never reach the caller's copy.
  Rng rng(seed);
  long i0 = long(start * kSampleRate), n = long(dur * kSampleRate);
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    // A zero attack skips the division, but decay must be above zero. The burst stops dead at dur,
    // so dur should span several decays.
    float env = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    s.addAt(i0 + j, amp * env * filter.process(rng.bipolar()));
  }
}

float adsr(float t, float len, float a, float d, float sustain, float r) {
  if (t < 0) return 0;
  float v;
  if (t < a)
    v = t / a;
  else if (t < a + d)
    v = 1.f - (1.f - sustain) * (t - a) / d;
  else
    v = sustain;
  // Release scales whatever level the note has reached and ends at len + r, so callers must render
  // that far. With sustain 0.5, len 1 and r 0.2, t = 1.1 gives 0.25.
  if (t > len) v *= std::max(0.f, 1.f - (t - len) / r);
  return v;
}

namespace {

// Feedback delay line whose echoes pass a one-pole lowpass, so high frequencies die away sooner as
// damp rises.
class Comb {
 public:
  Comb(int len, float feedback, float damp) : buf_(size_t(len), 0.f), fb_(feedback), damp_(damp) {}
  float process(float x) {
    float y = buf_[i_];
    store_ = y * (1 - damp_) + store_ * damp_;
    buf_[i_] = x + store_ * fb_;
    if (++i_ >= buf_.size()) i_ = 0;
    return y;
  }

 private:
  std::vector<float> buf_;
  float fb_, damp_, store_ = 0;
  size_t i_ = 0;
};

// Thickens the echoes: a single impulse comes out as -1, then 1, 0.5, 0.25 at intervals of len
// samples.
class Allpass {
 public:
  explicit Allpass(int len) : buf_(size_t(len), 0.f) {}
  float process(float x) {
    float b = buf_[i_];
    float y = -x + b;
    buf_[i_] = x + b * 0.5f;
    if (++i_ >= buf_.size()) i_ = 0;
    return y;
  }

 private:
  std::vector<float> buf_;
  size_t i_ = 0;
};

}  // namespace

void addReverb(Sound& s, float wet, float roomSeconds, bool loop) {
  if (s.size() == 0) return;
  // Freeverb tunings at 44.1 kHz; the feedback follows the wanted decay time.
  const int combLens[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const int apLens[] = {556, 441, 341, 225};
  std::vector<Comb> combs;
  for (int len : combLens) {
    // Each trip round a comb takes len samples, so this gain reaches 0.001 (-60 dB) after
    // roomSeconds. For 1116 samples and one second it is about 0.84.
    float fb = std::pow(0.001f, float(len) / (roomSeconds * kSampleRate));
    combs.emplace_back(len, fb, 0.3f);
  }
  std::vector<Allpass> aps;
  for (int len : apLens) aps.emplace_back(len);
  const std::vector<float> dry = s.samples;
  const size_t n = dry.size();
  // For a loop the first pass only fills the delay lines, so the second pass starts with the
  // tail of the end ringing into the beginning: the steady state of the loop played forever.
  const int passes = loop ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (size_t i = 0; i < n; ++i) {
      float x = dry[i] * 0.25f, y = 0;
      for (Comb& c : combs) y += c.process(x);
      for (Allpass& a : aps) y = a.process(y);
      if (pass == passes - 1) s.samples[i] = dry[i] + wet * y / 4.f;
    }
}

void finish(Sound& s, float peak, float fadeIn, float fadeOut) {
  if (s.size() == 0) return;
  double mean = 0;
  for (float v : s.samples) mean += v;
  mean /= double(s.size());
  float top = 0;
  for (float& v : s.samples) {
    v -= float(mean);
    top = std::max(top, std::fabs(v));
  }
  if (top > 0)
    for (float& v : s.samples) v *= peak / top;
  size_t fi = std::min(s.size(), size_t(fadeIn * kSampleRate));
  size_t fo = std::min(s.size(), size_t(fadeOut * kSampleRate));
  // Fading comes after centring and scaling so the outermost samples end at exactly zero.
  for (size_t i = 0; i < fi; ++i) s.samples[i] *= float(i) / float(fi);
  for (size_t i = 0; i < fo; ++i) s.samples[s.size() - 1 - i] *= float(i) / float(fo);
}

bool saveWav(const Sound& s, const std::filesystem::path& file) {
  const uint32_t n = uint32_t(s.size());
  const uint32_t dataBytes = n * 2;
  std::vector<uint8_t> bytes(44 + dataBytes);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
  };
  std::memcpy(&bytes[0], "RIFF", 4);
  // The RIFF size leaves out its own first eight bytes: 44 - 8 = 36.
  put32(4, 36 + dataBytes);
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 1);  // mono
  put32(24, kSampleRate);
  put32(28, kSampleRate * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&bytes[36], "data", 4);
  put32(40, dataBytes);
  Rng dither(0xD17E5u);
  for (uint32_t i = 0; i < n; ++i) {
    // Triangular dither of one LSB hides the quantisation of the quiet tails.
    float tpdf = (dither.uniform() - dither.uniform());
    float v = std::clamp(s.samples[i] * 32767.f + tpdf, -32767.f, 32767.f);
    put16(44 + size_t(i) * 2, uint16_t(int16_t(std::lround(v))));
  }
  return writeAtomically(file, [&](const std::filesystem::path& tmp) {
    std::ofstream out(tmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing before the test lets a failed final flush count as an error.
    out.close();
    return bool(out);
  });
}

}  // namespace p8::assetgen
