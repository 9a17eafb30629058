// Synthesised sounds: ball and table contacts from struck modes and filtered noise, interface
// blips and jingles from small FM and additive voices, and a seamless lounge music loop.
#include <cmath>

#include "assets.h"

namespace p8::assetgen {

namespace {


// Chamberlin state-variable filter; its cutoff may change every sample (for sweeps).
class Svf {
 public:
  // The damping is the reciprocal of q, so a higher q rings more: 2.5 gives 0.4, the default 0.7
  // about 1.43. A q of zero would divide by zero.
  explicit Svf(float q = 0.7f) : damp_(1.f / q) {}
  // A call to band or low advances the filter by one sample, so asking for both outputs of the
  // same input would step it twice.
  float band(float x, float hz) {
    step(x, hz);
    return band_;
  }
  float low(float x, float hz) {
    step(x, hz);
    return low_;
  }

 private:
  void step(float x, float hz) {
    // The cutoff is held to a fifth of the sample rate, which keeps f at or below 2 * sin(0.2 *
    // pi), about 1.18. This recursion becomes unstable when f grows too large. The update order
    // matters too: low takes the previous band, high the new low, and band the new high.
    float f = 2.f * std::sin(kPi * std::min(hz, kSampleRate * 0.2f) / kSampleRate);
    low_ += f * band_;
    float high = x - low_ - damp_ * band_;
    band_ += f * high;
  }
  float damp_, low_ = 0, band_ = 0;
};

// --- Voices -----------------------------------------------------------------------------------

// FM bell: carrier and modulator at `ratio`, the index falling with the amplitude.
void fmBell(Sound& s, float t0, float hz, float amp, float decay, float ratio = 3.5f,
            float index = 2.f, bool loop = false) {
  // Six decay times bring the envelope down to exp(-6), about 0.25 % of its peak, so the note can
  // stop there without a release. A decay of 0.16 s therefore writes 0.96 s, which may run past
  // the end of a short sound.
  long i0 = long(t0 * kSampleRate), n = long(decay * 6.f * kSampleRate);
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    float env = std::exp(-t / decay) * std::min(1.f, t / 0.002f);
    // The modulation dies 2.5 times as fast as the loudness, so the strike is rich in overtones
    // and the tail is close to a pure sine.
    float mod = index * std::exp(-t / (decay * 0.4f)) * std::sin(kTwoPi * hz * ratio * t);
    s.addAt(i0 + j, amp * env * std::sin(kTwoPi * hz * t + mod), loop);
  }
}

// Electric piano: ratio-1 FM with a bright attack that mellows, plus a faint tine.
void ePiano(Sound& s, float t0, float hz, float dur, float amp, bool loop) {
  // The release is added to the note length, and the linear ramp below reaches zero just as the
  // loop ends, so the note stops without a step.
  const float rel = 0.25f;
  long i0 = long(t0 * kSampleRate), n = long((dur + rel) * kSampleRate);
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    float env = std::exp(-t / 1.4f) * std::min(1.f, t / 0.004f);
    if (t > dur) env *= std::max(0.f, 1.f - (t - dur) / rel);
    // The index falls from 1.75 at the strike to 0.35, which is the mellowing. Because the
    // modulator runs at the carrier's own frequency, the sidebands land on whole multiples of hz
    // and the note stays in tune.
    float index = 0.35f + 1.4f * std::exp(-t / 0.18f);
    float mod = index * std::sin(kTwoPi * hz * t);
    float tine = 0.06f * std::exp(-t / 0.05f) * std::sin(kTwoPi * hz * 7.f * t);
    s.addAt(i0 + j, amp * env * (std::sin(kTwoPi * hz * t + mod) + tine), loop);
  }
}

// Upright-ish bass: a few harmonics, plucked.
void bass(Sound& s, float t0, float hz, float dur, float amp, bool loop) {
  const float rel = 0.06f;
  long i0 = long(t0 * kSampleRate), n = long((dur + rel) * kSampleRate);
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    // After an 8 ms attack the level settles at 0.55 instead of dying away, so the note holds
    // until its release begins at dur.
    float env = std::min(1.f, t / 0.008f) * (0.55f + 0.45f * std::exp(-t / 0.12f));
    if (t > dur) env *= std::max(0.f, 1.f - (t - dur) / rel);
    float w = kTwoPi * hz * t;
    // The pluck is in the overtones: the second harmonic drops from 0.60 to 0.35 and the third
    // from 0.12 to nothing, both with a 0.1 s time constant.
    float bright = std::exp(-t / 0.1f);
    float v =
        std::sin(w) + (0.35f + 0.25f * bright) * std::sin(2 * w) + 0.12f * bright * std::sin(3 * w);
    s.addAt(i0 + j, amp * env * v, loop);
  }
}

// Vibraphone: sine with its fourth partial and a slow tremolo.
void vibes(Sound& s, float t0, float hz, float dur, float amp, bool loop) {
  // The extra 1.2 s is ring-out after dur. The release factor is then exp(-4.8), still about 0.8
  // %, which is why a short ramp closes the note below.
  long i0 = long(t0 * kSampleRate), n = long((dur + 1.2f) * kSampleRate);
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    float env = std::min(1.f, t / 0.003f) * std::exp(-t / 0.9f);
    if (t > dur) env *= std::exp(-(t - dur) / 0.25f);
    env *= std::min(1.f, float(n - j) / (0.01f * kSampleRate));  // no step at the cut-off
    // The tremolo moves between 0.75 and 1, so it only ever lowers the level.
    float trem = 1.f - 0.25f * (0.5f + 0.5f * std::sin(kTwoPi * 5.2f * t));
    float v = std::sin(kTwoPi * hz * t) +
              0.25f * std::exp(-t / 0.08f) * std::sin(kTwoPi * hz * 3.98f * t);
    s.addAt(i0 + j, amp * env * trem * v, loop);
  }
}

// A falling sine. The pitch drops from 115 Hz towards 45 Hz with a 30 ms time constant, so the
// phase is summed sample by sample. Multiplying the changing frequency by t would bend the pitch
// differently.
void kick(Sound& s, float t0, float amp, bool loop) {
  long i0 = long(t0 * kSampleRate), n = long(0.35f * kSampleRate);
  float phase = 0;
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    float hz = 45.f + 70.f * std::exp(-t / 0.03f);
    phase += kTwoPi * hz / kSampleRate;
    float env = std::min(1.f, t / 0.002f) * std::exp(-t / 0.12f);
    s.addAt(i0 + j, amp * env * std::sin(phase), loop);
  }
}

// Filtered noise under a fast attack and an exponential decay. Generator and filter start fresh in
// each call, so a seed gives the same hit on every run and hits with different seeds differ in
// texture.
void brush(Sound& s, float t0, float amp, float decay, float hz, uint32_t seed, bool loop) {
  Rng rng(seed);
  Biquad f = Biquad::bandpass(hz, 0.8f);
  long i0 = long(t0 * kSampleRate), n = long(decay * 6.f * kSampleRate);
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    float env = std::min(1.f, t / 0.004f) * std::exp(-t / decay);
    s.addAt(i0 + j, amp * env * f.process(rng.bipolar()), loop);
  }
}

// Muted brass: additive harmonics whose upper partials open and close ("wah").
void wahBrass(Sound& s, float t0, float hz, float dur, float amp, float vibrato) {
  long i0 = long(t0 * kSampleRate), n = long((dur + 0.12f) * kSampleRate);
  float phase = 0;
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    float env = std::min(1.f, t / 0.03f);
    if (t > dur) env *= std::max(0.f, 1.f - (t - dur) / 0.12f);
    // The opening follows half a sine, closed at both ends of the note and widest in the middle.
    // It stays closed during the release because the argument is capped at 1, and the 0.01 floor
    // prevents a division by zero.
    float open = std::sin(kPi * std::min(1.f, t / std::max(dur, 0.01f)));
    // Vibrato is a fraction of the pitch, so 0.018 swings it about 0.3 semitone each way. It fades
    // in between 0.2 s and 0.6 s, which leaves the attack steady.
    float f = hz * (1.f + vibrato * std::sin(kTwoPi * 5.5f * t) * smoothstep(0.2f, 0.6f, t));
    phase += kTwoPi * f / kSampleRate;
    float v = 0;
    // Opening slows the fall-off of the upper harmonics. The second one has weight exp(-1.4) / 2,
    // about 0.12, when closed and exp(-0.5) / 2, about 0.30, when open. Multiplying the shared
    // phase by h keeps the harmonics locked together under vibrato.
    for (int h = 1; h <= 8; ++h)
      v += std::exp(-(h - 1) * (1.4f - 0.9f * open)) / h * std::sin(h * phase);
    s.addAt(i0 + j, amp * env * v);
  }
}

// Bright square-ish lead (odd harmonics), used for the coin and error blips.
void blip(Sound& s, float t0, float hz, float dur, float amp, float decay) {
  long i0 = long(t0 * kSampleRate), n = long(dur * kSampleRate);
  for (long j = 0; j < n; ++j) {
    float t = float(j) / kSampleRate;
    float env = std::min(1.f, t / 0.002f) * std::exp(-t / decay);
    float w = kTwoPi * hz * t;
    // The third harmonic ends up at 0.2 and the fifth at 0.06, against 0.33 and 0.2 in a true
    // square wave, which makes the tone softer.
    float v = std::sin(w) + std::sin(3 * w) / 3.f * 0.6f + std::sin(5 * w) / 5.f * 0.3f;
    s.addAt(i0 + j, amp * env * v);
  }
}

// --- Table sounds -------------------------------------------------------------------------------

Sound ballClick() {
  Sound s(0.09f);
  // Two hard phenolic spheres: a very short, high, slightly inharmonic ring.
  addModes(s, 0.001f,
           {{3150, 1.0f, 0.0045f},
            {4720, 0.55f, 0.0032f},
            {6950, 0.3f, 0.0022f},
            {1850, 0.22f, 0.006f},
            {9800, 0.12f, 0.0015f}});
  // The noise gives the contact its edge; the modes alone would sound like a small bell. The fixed
  // seed makes the click identical each time it is generated.
  addNoiseBurst(s, 0.001f, 0.006f, 0.5f, 0.0002f, 0.0008f, Biquad::highpass(2500), 11);
  finish(s, 0.9f, 0.0005f, 0.01f);
  return s;
}

Sound cushionThud() {
  Sound s(0.32f);
  addNoiseBurst(s, 0.001f, 0.3f, 1.0f, 0.002f, 0.035f, Biquad::lowpass(420, 0.9f), 21);
  addModes(s, 0.001f, {{96, 0.8f, 0.06f}, {168, 0.45f, 0.035f}, {310, 0.2f, 0.02f}});
  addModes(s, 0.001f, {{2600, 0.08f, 0.003f}});  // the ball's own tick as it meets the rubber
  finish(s, 0.85f, 0.001f, 0.04f);
  return s;
}

Sound pocketDrop() {
  Sound s(0.7f);
  // One knock of the ball in the pocket. The modes and the noise scale together with amp, so a
  // weaker bounce keeps the same timbre.
  auto clunk = [&](float t, float amp, uint32_t seed) {
    addModes(s, t,
             {{330, amp, 0.04f},
              {790, amp * 0.6f, 0.02f},
              {1520, amp * 0.35f, 0.01f},
              {2900, amp * 0.15f, 0.004f}});
    addNoiseBurst(s, t, 0.08f, amp * 0.6f, 0.001f, 0.012f, Biquad::lowpass(1500), seed);
  };
  // The gaps shrink from 113 ms to 75 ms and each knock has less than half the level of the one
  // before, like a ball that is losing its bounce.
  clunk(0.002f, 1.0f, 31);
  clunk(0.115f, 0.45f, 32);
  clunk(0.19f, 0.22f, 33);
  // Short roll as the ball settles in the pocket.
  Rng rng(34);
  Biquad lp = Biquad::lowpass(380, 0.8f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate;
    // Nothing is drawn from the generator or filtered before 0.2 s, so moving this start point
    // also changes which noise values the roll gets.
    if (t < 0.2f) continue;
    // Before 0.26 s the exponential is above 1, up to 1.65 at 0.2 s, but the smoothstep is zero
    // there and holds it down, so the roll fades in without a click.
    float env = smoothstep(0.2f, 0.26f, t) * std::exp(-(t - 0.26f) / 0.12f);
    float am = 0.6f + 0.4f * std::sin(kTwoPi * 22.f * t);
    s[i] += 0.5f * env * am * lp.process(rng.bipolar());
  }
  finish(s, 0.85f, 0.001f, 0.05f);
  return s;
}

Sound trayRoll() {
  Sound s(1.15f);
  Rng rng(41);
  Biquad lp = Biquad::lowpass(300, 0.9f);
  Biquad bp = Biquad::bandpass(1300, 2.f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate;
    float env = smoothstep(0.f, 0.12f, t) * (1.f - smoothstep(0.8f, 0.95f, t));
    float rate = 14.f + 6.f * t;  // the ball picks up speed down the tray
    // Since rate itself grows with t, the wobble heard is the slope of rate * t, which is 14 + 12t
    // Hz: 20 Hz at 0.5 s, where rate is 17.
    float am = 0.65f + 0.35f * std::sin(kTwoPi * rate * t);
    // One noise value feeds both filters, so the low rumble and the faint hiss come from the same
    // motion. Two draws would make them independent.
    float n = rng.bipolar();
    s[i] += env * am * (lp.process(n) * 1.0f + bp.process(n) * 0.12f);
  }
  // It comes to rest against the balls already in the tray.
  addModes(s, 0.9f, {{2900, 0.35f, 0.004f}, {4400, 0.2f, 0.003f}, {1700, 0.1f, 0.006f}});
  // A second, lighter tap 85 ms later, at about a third of the level. The rolling noise has faded
  // out by 0.95 s, so this one stands alone.
  addModes(s, 0.985f, {{3000, 0.12f, 0.004f}, {4500, 0.07f, 0.003f}});
  finish(s, 0.8f, 0.005f, 0.05f);
  return s;
}

Sound cueStrike() {
  Sound s(0.22f);
  // Leather tip on the ball: a firm mid click and a short woody knock from the cue.
  addModes(s, 0.001f,
           {{1250, 0.8f, 0.007f},
            {2350, 0.55f, 0.005f},
            {3900, 0.3f, 0.003f},
            {380, 0.5f, 0.025f},
            {640, 0.3f, 0.016f}});
  addNoiseBurst(s, 0.001f, 0.01f, 0.45f, 0.0003f, 0.0015f, Biquad::bandpass(2600, 1.2f), 51);
  finish(s, 0.9f, 0.0005f, 0.03f);
  return s;
}

// --- Interface sounds ---------------------------------------------------------------------------

Sound uiClick() {
  Sound s(0.08f);
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate;
    // A quick drop from 1500 Hz towards 700 Hz with a 12 ms time constant, summed into phase as in
    // the kick.
    float hz = 700.f + 800.f * std::exp(-t / 0.012f);
    phase += kTwoPi * hz / kSampleRate;
    s[i] += std::exp(-t / 0.018f) * std::min(1.f, t / 0.001f) * std::sin(phase);
  }
  addNoiseBurst(s, 0.f, 0.004f, 0.2f, 0.0002f, 0.0008f, Biquad::highpass(4000), 61);
  finish(s, 0.6f, 0.0005f, 0.01f);
  return s;
}

// Band-passed noise whose centre glides from f0 to f1. The result is left at its raw level:
// callers scale it, mix in their notes and run finish themselves.
Sound swoosh(float seconds, float f0, float f1, uint32_t seed) {
  Sound s(seconds);
  Rng rng(seed);
  Svf f(2.5f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate, u = t / seconds;
    // The glide is even in octaves, not in hertz: from 500 to 3200 Hz the midpoint is about 1265
    // Hz, not 1850. Both ends must be above zero.
    float hz = f0 * std::pow(f1 / f0, u);
    // The factor 1.15 ends the half sine at 87 % of the length, so the last part is silent and the
    // sound can be cut or lengthened there without a click.
    float env = std::sin(kPi * std::min(1.f, u * 1.15f));
    s[i] = env * f.band(rng.bipolar(), hz);
  }
  return s;
}

// A window's sound: a soft swoosh from f0 to f1 Hz under two bell notes.
struct BellNote {
  float at, note, decay;  // seconds, midi note, seconds
};
Sound windowSwoosh(float f0, float f1, uint32_t seed, BellNote a, BellNote b, float peak) {
  Sound s = swoosh(0.42f, f0, f1, seed);
  // The noise is turned down before the bells are added. Doing it afterwards would quieten the
  // bells as well and change the balance, because finish treats the mix as a whole.
  for (float& v : s.samples) v *= 0.35f;
  for (BellNote n : {a, b}) fmBell(s, n.at, midiHz(n.note), 0.35f, n.decay, 2.f, 1.2f);
  finish(s, peak, 0.002f, 0.06f);
  return s;
}

// Opening rises and closing falls: the swoosh and the two notes run the other way.
Sound uiOpen() {
  return windowSwoosh(500.f, 3200.f, 71, {0.06f, 72, 0.12f}, {0.13f, 79, 0.16f}, 0.65f);
}
Sound uiClose() {
  return windowSwoosh(3000.f, 450.f, 72, {0.05f, 79, 0.1f}, {0.12f, 72, 0.16f}, 0.6f);
}

Sound coinSound() {
  Sound s(0.55f);
  blip(s, 0.0f, midiHz(83), 0.08f, 0.5f, 0.2f);      // B5
  // This note starts 5 ms before the first one ends, so there is no gap between them. It stops at
  // 0.545 s, just inside the 0.55 s buffer.
  blip(s, 0.075f, midiHz(88), 0.47f, 0.55f, 0.16f);  // E6
  // A bell an octave above the second note. The ratio 1.41 is far from a whole number, so its
  // partials are inharmonic and sound metallic.
  fmBell(s, 0.075f, midiHz(100), 0.12f, 0.12f, 1.41f, 1.f);
  finish(s, 0.7f, 0.001f, 0.05f);
  return s;
}

Sound starSound(int semitones) {
  Sound s(1.0f);
  // A major chord spread upwards over an octave. semitones moves all four notes together, so the
  // chord keeps its shape at any shift.
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i)
    fmBell(s, 0.01f + i * 0.055f, midiHz(float(notes[i] + semitones)), 0.45f, 0.22f + i * 0.04f,
           3.5f, 1.6f);
  // Shimmer: a brief wash of high, soft noise.
  Rng rng(81 + semitones);
  Biquad hp = Biquad::highpass(7000);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate;
    // The max holds the decay at 1 until 0.2 s, where the fade-in is complete. Without it the
    // exponential would lift the start of the wash.
    float env = smoothstep(0.05f, 0.2f, t) * std::exp(-std::max(0.f, t - 0.2f) / 0.15f);
    s[i] += 0.08f * env * hp.process(rng.bipolar());
  }
  finish(s, 0.7f, 0.001f, 0.1f);
  return s;
}

Sound warningTick() {
  // One second, loopable: a tick on the beat and a softer tock half-way.
  Sound s(1.0f);
  // The tick and the tock lie exactly half a second apart, and the buffer length is the loop
  // period, so changing either makes the beat uneven. The longest mode decays in 12 ms, so nothing
  // is left ringing at the loop point.
  addModes(s, 0.002f, {{2100, 0.8f, 0.008f}, {3450, 0.4f, 0.005f}, {950, 0.3f, 0.012f}});
  addModes(s, 0.502f, {{1550, 0.5f, 0.009f}, {2700, 0.25f, 0.006f}, {760, 0.25f, 0.012f}});
  finish(s, 0.7f, 0.001f, 0.01f);
  return s;
}

Sound uiError() {
  Sound s(0.36f);
  blip(s, 0.0f, midiHz(57), 0.14f, 0.5f, 0.1f);
  blip(s, 0.16f, midiHz(53), 0.2f, 0.5f, 0.1f);
  // A touch of buzz: the odd harmonics detuned a hair.
  blip(s, 0.0f, midiHz(57) * 1.01f, 0.14f, 0.25f, 0.1f);
  // One percent is about 17 cents. The copies beat slowly against the main notes, and faster in
  // the upper harmonics, which gives the roughness.
  blip(s, 0.16f, midiHz(53) * 1.01f, 0.2f, 0.25f, 0.1f);
  finish(s, 0.6f, 0.002f, 0.04f);
  return s;
}

Sound lifeLost() {
  Sound s(0.5f);
  float phase = 0, mphase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate;
    float hz = 200.f + 420.f * std::exp(-t / 0.12f);
    phase += kTwoPi * hz / kSampleRate;
    // The modulator keeps its own phase at twice the falling carrier frequency, so the 2:1 ratio,
    // and with it the timbre, holds while the pitch slides from 620 Hz towards 200 Hz.
    mphase += kTwoPi * hz * 2.f / kSampleRate;
    float env = std::min(1.f, t / 0.01f) * std::exp(-t / 0.18f);
    s[i] = env * std::sin(phase + 0.8f * std::sin(mphase));
  }
  finish(s, 0.7f, 0.002f, 0.05f);
  return s;
}

Sound confettiPop() {
  Sound s(0.6f);
  addNoiseBurst(s, 0.001f, 0.05f, 1.f, 0.0005f, 0.006f, Biquad::bandpass(1400, 0.9f), 91);
  addModes(s, 0.001f, {{150, 0.6f, 0.03f}, {260, 0.3f, 0.02f}});
  // Paper crackle: tiny clicks thinning out.
  Rng rng(92);
  for (int i = 0; i < 40; ++i) {
    // The exponent crowds the clicks towards the start: a draw of 0.5 gives 0.33 after the power
    // and lands at about 0.17 s, not 0.245 s.
    float t = 0.02f + 0.45f * std::pow(rng.uniform(), 1.6f);
    // The latest click is at 0.47 s, where the fading factor is still 0.06, so the level stays
    // positive. The draws are taken in a fixed order, time, level, then pitch, and reordering them
    // changes the crackle.
    float amp = 0.15f * (1.f - t / 0.5f) * (0.5f + rng.uniform());
    addModes(s, t, {{3000 + 5000 * rng.uniform(), amp, 0.0012f}});
  }
  finish(s, 0.75f, 0.0005f, 0.05f);
  return s;
}

Sound gameStart() {
  Sound s = swoosh(0.5f, 400.f, 2400.f, 101);
  // The buffer grows before the bells are written, to give them room after the 0.5 s swoosh. The
  // swoosh has already faded out, so the added silence joins without a step.
  s.samples.resize(size_t(0.9f * kSampleRate), 0.f);
  for (float& v : s.samples) v *= 0.3f;
  fmBell(s, 0.12f, midiHz(79), 0.4f, 0.2f, 2.f, 1.4f);
  fmBell(s, 0.2f, midiHz(84), 0.4f, 0.25f, 2.f, 1.4f);
  fmBell(s, 0.28f, midiHz(88), 0.45f, 0.35f, 2.f, 1.4f);
  finish(s, 0.7f, 0.002f, 0.1f);
  return s;
}

Sound ratchet() {
  Sound s(0.03f);
  addModes(s, 0.0005f, {{2400, 0.6f, 0.0025f}, {4100, 0.3f, 0.0015f}});
  addNoiseBurst(s, 0.0005f, 0.004f, 0.3f, 0.0002f, 0.0006f, Biquad::highpass(3000), 111);
  finish(s, 0.5f, 0.0005f, 0.005f);
  return s;
}

Sound electricHum() {
  // Four seconds of neon-tube buzz; 50 Hz harmonics fit whole periods, so it loops cleanly.
  Sound s(4.0f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate;
    float v = 0;
    // Even multiples from 100 to 700 Hz, weighted 1/h. The phase offset h keeps the partials from
    // starting together at zero, which would give a sharper peak.
    for (int h = 2; h <= 14; h += 2) v += std::sin(kTwoPi * 50.f * h * t + h) / float(h);
    v += 0.3f * std::sin(kTwoPi * 150.f * t);
    // The swell completes two cycles in the four seconds. Any frequency used here has to fit a
    // whole number of periods into the buffer, or the loop would click.
    float swell = 0.85f + 0.15f * std::sin(kTwoPi * 0.5f * t);
    s[i] = v * swell;
  }
  Rng rng(121);
  // Random crackles over the hum. They are written with wrap-around because one that starts just
  // before 4 s has to finish at the beginning.
  for (int i = 0; i < 14; ++i)
    addModes(s, rng.uniform() * 4.f, {{4000 + 4000 * rng.uniform(), 0.25f, 0.002f}}, true);
  finish(s, 0.5f, 0.f, 0.f);
  return s;
}

// --- Jingles ------------------------------------------------------------------------------------

Sound winJingle() {
  Sound s(3.0f);
  const float beat = 0.11f;
  const int run[] = {67, 72, 76, 79};
  for (int i = 0; i < 4; ++i) {
    ePiano(s, i * beat, midiHz(float(run[i])), 0.12f, 0.35f, false);
    fmBell(s, i * beat, midiHz(float(run[i] + 12)), 0.18f, 0.15f, 3.5f, 1.4f);
  }
  // The chord lands at 0.49 s, 50 ms later than the next step of the run would, a small breath
  // before the accent.
  const float hit = 4 * beat + 0.05f;
  // These notes end at 0.49 + 1.7 + 0.25 = 2.44 s, which leaves over half a second of the buffer
  // for the reverb to ring.
  for (int n : {60, 64, 67, 72, 76}) ePiano(s, hit, midiHz(float(n)), 1.7f, 0.22f, false);
  bass(s, hit, midiHz(48), 1.6f, 0.4f, false);
  wahBrass(s, hit, midiHz(84), 1.3f, 0.18f, 0.006f);
  // Sparkling arpeggio over the held chord.
  const int sparkle[] = {96, 100, 103, 108, 103, 100, 108, 112};
  for (int i = 0; i < 8; ++i)
    fmBell(s, hit + 0.12f + i * 0.09f, midiHz(float(sparkle[i])), 0.12f, 0.2f, 3.5f, 1.2f);
  kick(s, hit, 0.5f, false);
  brush(s, hit, 0.4f, 0.25f, 6000.f, 131, false);
  // Reverb comes after all the voices so that they share one room, and before finish so that the
  // tail is included in the final level and fade.
  addReverb(s, 0.35f, 1.6f);
  finish(s, 0.85f, 0.002f, 0.4f);
  return s;
}

Sound loseJingle() {
  Sound s(2.6f);
  const float notes[] = {67, 66, 65};
  // Three steps down by a semitone. Each note lasts 0.32 s plus a 0.12 s release but the next
  // starts after 0.38 s, so they overlap by 60 ms and sound slurred.
  for (int i = 0; i < 3; ++i) wahBrass(s, i * 0.38f, midiHz(notes[i]), 0.32f, 0.4f, 0.f);
  wahBrass(s, 3 * 0.38f, midiHz(64), 1.05f, 0.45f, 0.018f);
  bass(s, 3 * 0.38f, midiHz(40), 1.0f, 0.35f, false);
  addReverb(s, 0.3f, 1.4f);
  finish(s, 0.85f, 0.002f, 0.3f);
  return s;
}

// --- Music --------------------------------------------------------------------------------------

Sound musicLoop() {
  // 80 BPM, eight bars of four beats: 24 s. Every voice writes with wrap-around, so tails
  // that run past the end sound at the start and the loop point is inaudible.
  const float beat = 60.f / 80.f, bar = beat * 4.f, swing = beat * 2.f / 3.f;
  Sound s(bar * 8.f);
  struct Chord {
    float at;  // beats from the bar start
    int root;  // bass note
    std::vector<int> voicing;
  };
  // One row per bar; the eight rows fill the buffer exactly. Within a row the chords must be in
  // time order and the first must start at beat 0, because lengths and bass lines are worked out
  // from the following entry.
  const std::vector<std::vector<Chord>> bars = {
      {{0, 50, {65, 69, 72, 76}}},                         // Dm9
      {{0, 43, {65, 71, 76, 69}}},                         // G13
      {{0, 48, {64, 67, 71, 74}}},                         // Cmaj9
      {{0, 45, {67, 71, 72, 76}}},                         // Am9
      {{0, 50, {65, 69, 72, 76}}},                         // Dm9
      {{0, 43, {65, 71, 76, 69}}},                         // G13
      {{0, 52, {62, 67, 71}}, {2, 45, {67, 73, 76}}},      // Em7 A7
      {{0, 50, {65, 69, 72, 76}}, {2, 43, {65, 71, 74}}},  // Dm9 G7
  };
  for (size_t b = 0; b < bars.size(); ++b) {
    const float t0 = b * bar;
    const auto& chords = bars[b];
    for (size_t c = 0; c < chords.size(); ++c) {
      const Chord& ch = chords[c];
      float start = t0 + ch.at * beat;
      // A chord lasts until the next one in its bar, or to the bar's end: 3 s when alone, 1.5 s
      // when two share the bar.
      float span = ((c + 1 < chords.size() ? chords[c + 1].at : 4.f) - ch.at) * beat;
      // Comping: a long stab on the downbeat, a short one on the swung "and".
      for (int n : ch.voicing) {
        // The remainder of the note number delays it by 0, 4 or 8 ms, so the chord is slightly
        // spread instead of struck as a block.
        ePiano(s, start + 0.004f * (n % 3), midiHz(float(n)), span * 0.45f, 0.085f, true);
        ePiano(s, start + span * 0.5f + swing * 0.5f, midiHz(float(n)), span * 0.2f, 0.06f, true);
      }
      // Walking bass: root, fifth, octave, then a step toward the next root.
      int next = (b + 1 < bars.size()) ? bars[b + 1][0].root : bars[0][0].root;
      // A later chord in the same bar takes precedence over the next bar. The last bar aims at the
      // root of the first, so the bass also leads across the loop point.
      if (c + 1 < chords.size()) next = chords[c + 1].root;
      // The last note is a semitone below a higher root and a semitone above a lower or equal one.
      // Dm9 on 50 going to 43 walks 50, 57, 62, 44.
      std::vector<int> walk = {ch.root, ch.root + 7, ch.root + 12,
                               next + (next > ch.root ? -1 : 1)};
      int steps = int(std::lround(span / beat));
      for (int k = 0; k < steps; ++k) {
        int note = walk[size_t(k * 4 / std::max(steps, 1))];
        // With two beats the index above would pick the root and the octave and lose the lead-in,
        // so the second beat takes the approach note: Em7 on 52 going to 45 plays 52, 46.
        if (steps == 2) note = k == 0 ? ch.root : next + (next > ch.root ? -1 : 1);
        // The note and its release take about 0.70 s of the 0.75 s beat, so successive bass notes
        // stay separate.
        bass(s, start + k * beat, midiHz(float(note)), beat * 0.85f, 0.32f, true);
      }
    }
    // Drums: soft kick on 1 and 3, brushes on 2 and 4, swung ride-like hats.
    kick(s, t0, 0.45f, true);
    kick(s, t0 + 2 * beat, 0.35f, true);
    brush(s, t0 + beat, 0.22f, 0.09f, 2200.f, uint32_t(200 + b), true);
    brush(s, t0 + 3 * beat, 0.22f, 0.09f, 2200.f, uint32_t(300 + b), true);
    for (int k = 0; k < 4; ++k) {
      brush(s, t0 + k * beat, 0.10f, 0.03f, 8000.f, uint32_t(400 + b * 8 + k), true);
      // The off-beat hat falls two thirds into the beat, 0.5 s instead of 0.375 s, which makes the
      // swing. Seeds differ for each bar and beat, so no two hats share the same noise.
      brush(s, t0 + k * beat + swing, 0.06f, 0.025f, 8500.f, uint32_t(500 + b * 8 + k), true);
    }
  }
  // Vibraphone melody: (bar, beat, note, length in beats).
  struct Note {
    int bar;
    float at;
    int note;
    float len;
  };
  // Positions ending in .67 match the swung hats. Bars count from 0 and must stay below 8 to lie
  // inside the loop.
  const Note melody[] = {
      {0, 0.67f, 81, 1.0f}, {0, 1.67f, 84, 0.5f}, {0, 2.67f, 81, 1.0f}, {1, 0.0f, 83, 1.5f},
      {1, 1.67f, 81, 0.5f}, {1, 2.67f, 79, 1.2f}, {2, 0.67f, 76, 1.0f}, {2, 1.67f, 79, 0.5f},
      {2, 2.67f, 83, 1.3f}, {3, 0.0f, 84, 1.5f},  {3, 1.67f, 83, 0.5f}, {3, 2.67f, 79, 1.0f},
      {4, 0.67f, 77, 0.5f}, {4, 1.67f, 81, 0.5f}, {4, 2.67f, 84, 1.0f}, {5, 0.0f, 86, 1.0f},
      {5, 1.0f, 84, 0.67f}, {5, 1.67f, 83, 1.0f}, {5, 2.67f, 79, 1.0f}, {6, 0.0f, 83, 1.0f},
      {6, 1.0f, 79, 1.0f},  {6, 2.0f, 85, 0.67f}, {6, 2.67f, 88, 1.0f}, {7, 0.0f, 86, 1.5f},
      {7, 1.67f, 81, 0.5f}, {7, 2.67f, 77, 0.6f}, {7, 3.33f, 79, 0.6f},
  };
  for (const Note& n : melody)
    vibes(s, n.bar * bar + n.at * beat, midiHz(float(n.note)), n.len * beat, 0.16f, true);
  // The reverb wraps as well. The last melody note starts near 23.5 s and rings past 24 s, so its
  // echo has to carry on over the opening bar.
  addReverb(s, 0.45f, 2.2f, true);
  finish(s, 0.7f, 0.f, 0.f);  // no fades: the loop must join without a dip
  return s;
}

}  // namespace

// Appends the sound entries to the catalogue, each with its output path, a description and the
// function that synthesises it. The functions are passed uncalled, so a new sound needs one
// without parameters or a lambda that supplies them.
void addSoundAssets(Catalogue& c) {
  c.push_back(
      sound("sounds/ball_click.wav", "Ball hits ball (volume from the impact speed)", ballClick));
  c.push_back(sound("sounds/cushion_thud.wav", "Ball hits a cushion", cushionThud));
  c.push_back(sound("sounds/pocket_drop.wav", "Ball drops into a pocket", pocketDrop));
  c.push_back(sound("sounds/tray_roll.wav", "Potted ball rolls down the tray and stops", trayRoll));
  c.push_back(sound("sounds/cue_strike.wav", "Cue tip strikes the cue ball", cueStrike));
  c.push_back(sound("sounds/ui_click.wav", "Menu button press (sound 6)", uiClick));
  c.push_back(sound("sounds/ui_open.wav", "A window opens (sound 2)", uiOpen));
  c.push_back(sound("sounds/ui_close.wav", "A window closes (sound 3)", uiClose));
  c.push_back(
      sound("sounds/coin.wav", "Coin earned: coin toast and flying coins (sound 0)", coinSound));
  c.push_back(sound("sounds/star.wav", "First star of the win effects (sound 9) and star awards",
                    [] { return starSound(0); }));
  // Shifts of 0, 4 and 7 semitones make the three stars climb a major chord when they play in
  // turn.
  c.push_back(sound("sounds/star_2.wav", "Second star of the win effects (sound 10)",
                    [] { return starSound(4); }));
  c.push_back(sound("sounds/star_3.wav", "Third star of the win effects (sound 11)",
                    [] { return starSound(7); }));
  c.push_back(sound("sounds/warning_tick.wav", "Low-time warning, a one-second loop (sound 1)",
                    warningTick));
  c.push_back(sound("sounds/win.wav", "Win jingle when the cup shows (sound 4)", winJingle));
  c.push_back(sound("sounds/lose.wav", "Lose jingle (sound 5)", loseJingle));
  c.push_back(sound("sounds/life_lost.wav", "A life is lost at the shot end (sound 7)", lifeLost));
  c.push_back(
      sound("sounds/confetti_pop.wav", "Confetti burst of the win effects (sound 8)", confettiPop));
  c.push_back(sound("sounds/ui_error.wav", "Not enough coins for a cue (sound 12)", uiError));
  c.push_back(sound("sounds/game_start.wav", "Level start chime", gameStart));
  c.push_back(sound("sounds/power_ratchet.wav", "Tick of the scrolling power control while dragged",
                    ratchet));
  c.push_back(sound("sounds/electric_hum.wav", "Menu neon hum, a seamless 4 s loop", electricHum));
  c.push_back(
      sound("sounds/music_loop.wav", "Lounge music, a seamless 24 s loop (music 0)", musicLoop));
}

}  // namespace p8::assetgen
