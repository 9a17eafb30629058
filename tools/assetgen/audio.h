// Sound synthesis toolbox of the generator: mono float buffers at 44.1 kHz, resonant modes,
// filtered noise, simple FM and additive voices, a small reverb, and 16-bit WAV output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace p8::assetgen {

constexpr int kSampleRate = 44100;
constexpr float kTwoPi = 6.28318530717958647692f;

struct Sound {
  std::vector<float> samples;
  explicit Sound(float seconds = 0.f) : samples(size_t(seconds * kSampleRate + 0.5f), 0.f) {}
  float seconds() const { return float(samples.size()) / kSampleRate; }
  size_t size() const { return samples.size(); }
  float& operator[](size_t i) { return samples[i]; }
  // Adds v at sample i; outside the buffer it is dropped, or wrapped when `loop` is set.
  void addAt(long i, float v, bool loop = false) {
    long n = long(samples.size());
    if (loop) {
      i %= n;
      if (i < 0) i += n;
    } else if (i < 0 || i >= n) {
      return;
    }
    samples[size_t(i)] += v;
  }
};

// Deterministic noise source (xorshift), so every build writes the same bytes.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 0x1234567u) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float uniform() { return (next() & 0xffffff) / 16777216.f; }  // 0..1
  float bipolar() { return uniform() * 2.f - 1.f; }             // -1..1

 private:
  uint32_t s_;
};

// Second-order filter section (RBJ cookbook forms).
class Biquad {
 public:
  static Biquad lowpass(float hz, float q = 0.707f);
  static Biquad highpass(float hz, float q = 0.707f);
  static Biquad bandpass(float hz, float q);
  float process(float x) {
    float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  enum class Kind { Lowpass, Highpass, Bandpass };
  static Biquad section(Kind kind, float hz, float q);

  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// One exponentially decaying sinusoid of a struck body.
struct Mode {
  float hz;
  float amp;
  float decay;  // seconds for the amplitude to fall by 1/e
};

float midiHz(float note);

// Adds struck modes starting at `start` seconds.
void addModes(Sound& s, float start, const std::vector<Mode>& modes, bool loop = false);
// Adds a burst of filtered noise: `attack` then exponential `decay` (both in seconds).
void addNoiseBurst(Sound& s, float start, float dur, float amp, float attack, float decay,
                   Biquad filter, uint32_t seed);
// Attack-decay-sustain-release envelope value at time t of a note of length `len`.
float adsr(float t, float len, float a, float d, float sustain, float r);

// Schroeder-style reverb mixed into the buffer. With `loop` the buffer is processed twice
// around so the tail of the end rings into the start and the loop stays seamless.
void addReverb(Sound& s, float wet, float roomSeconds, bool loop = false);

// Removes DC, scales to the given peak and applies linear fades (seconds) at both ends.
void finish(Sound& s, float peak, float fadeIn = 0.002f, float fadeOut = 0.02f);

// Writes 16-bit PCM mono WAV at 44.1 kHz (atomically), clipping nothing: samples are
// clamped to full scale only as a last guard.
bool saveWav(const Sound& s, const std::filesystem::path& file);

}  // namespace p8::assetgen
