// Oscillators, envelopes, noise, filters, echoes and WAV output.
#include "tools/assets/synth.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace orvane_assets {
namespace {

// Renders tones, noise and bells into a buffer of float samples and saves it as WAV. Each sound
// turns its start and duration into frames, computes a sample per frame, shapes it with an
// envelope and sums it through Mix, so sounds overlap freely. Drums are recipes made from the two
// Add overloads. Echo, Normalize and FadeEdges rework what is already in the buffer, so they
// belong after the sounds they should affect. Sums may exceed 1 until WriteWav clips them, which
// is why Normalize goes before it.
constexpr double kPi = 3.14159265358979323846;

double Envelop(const Envelope& e, double t, double duration) {
  if (t < 0 || t > duration) return 0;
  double level;
  if (t < e.attack) {
    level = e.attack > 0 ? t / e.attack : 1;
  } else {
    // After one time constant, 37% of the way down to sustain remains: with sustain 0.5 and t =
    // attack + decay, level is 0.5 + 0.5 * 0.368 = 0.684. A zero decay drops straight to sustain.
    const double k = e.decay > 0 ? std::exp(-(t - e.attack) / e.decay) : 0;
    level = e.sustain + (1 - e.sustain) * k;
  }
  const double untilEnd = duration - t;
  if (e.release > 0 && untilEnd < e.release) level *= untilEnd / e.release;
  return level;
}

// Phase counts cycles, not radians, and only its fraction matters. The triangle starts at its
// peak: p = 0 gives 1, p = 0.5 gives -1.
double Oscillate(Wave w, double phase) {
  const double p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine:
      return std::sin(2 * kPi * p);
    case Wave::Triangle:
      return 4 * std::fabs(p - 0.5) - 1;
    case Wave::Square:
      return p < 0.5 ? 0.8 : -0.8;
    case Wave::Saw:
      return 2 * p - 1;
    case Wave::Pulse25:
      return p < 0.25 ? 0.8 : -0.8;
  }
  return 0;
}

// Coefficient of a one-pole low-pass at cutoff Hz.
double LowpassCoefficient(double cutoff) {
  if (cutoff <= 0) return 1;
  // The share of the gap to the input closed on each sample: 1000 Hz gives about 0.133.
  return 1 - std::exp(-2 * kPi * cutoff / kSampleRate);
}

}  // namespace

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

Buffer::Buffer(double seconds, int channels)
    : channels_(channels),
      frames_(static_cast<std::size_t>(std::ceil(seconds * kSampleRate))),
      samples_(frames_ * static_cast<std::size_t>(channels), 0.0f) {}

// A xorshift step; a zero state would stay zero forever, so the seed must not be 0. The low 24
// bits are scaled to about -1..1.
float Buffer::NextNoise() {
  noiseState_ ^= noiseState_ << 13;
  noiseState_ ^= noiseState_ >> 17;
  noiseState_ ^= noiseState_ << 5;
  return static_cast<float>(noiseState_ & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
}

void Buffer::Mix(std::size_t frame, float value, double pan) {
  // Sounds running past the end are cut off here, so callers need not check the length.
  if (frame >= frames_) return;
  if (channels_ == 1) {
    At(frame, 0) += value;
    return;
  }
  // Equal-power panning: pan 0 gives both sides the full value, pan 1 gives the right 1.414 times
  // the value and the left nothing.
  const double angle = (std::clamp(pan, -1.0, 1.0) + 1) * kPi / 4;
  At(frame, 0) += static_cast<float>(value * std::cos(angle) * std::sqrt(2.0));
  At(frame, 1) += static_cast<float>(value * std::sin(angle) * std::sqrt(2.0));
}

void Buffer::Add(const Tone& t) {
  const auto first = static_cast<std::size_t>(std::max(0.0, t.start) * kSampleRate);
  const auto count = static_cast<std::size_t>(t.duration * kSampleRate);
  const double end = t.freqEnd > 0 ? t.freqEnd : t.freq;
  const double a = LowpassCoefficient(t.lowpass);
  double phase = 0, filtered = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double time = static_cast<double>(i) / kSampleRate;
    const double progress = t.duration > 0 ? time / t.duration : 0;
    // Equal times give equal ratios: a glide from 150 to 45 Hz is at about 82 Hz halfway. The
    // start frequency divides here, so it must not be 0.
    double freq = t.freq * std::pow(end / t.freq, progress);
    if (t.vibratoDepth > 0) freq *= std::pow(2.0, t.vibratoDepth * std::sin(2 * kPi * t.vibratoHz * time) / 12);
    // Phase is accumulated because computing it as freq * time would make it jump while the pitch
    // moves.
    phase += freq / kSampleRate;
    double v = Oscillate(t.wave, phase);
    filtered += a * (v - filtered);
    v = t.lowpass > 0 ? filtered : v;
    Mix(first + i, static_cast<float>(v * t.amp * Envelop(t.env, time, t.duration)), t.pan);
  }
}

void Buffer::Add(const Noise& n) {
  const auto first = static_cast<std::size_t>(std::max(0.0, n.start) * kSampleRate);
  const auto count = static_cast<std::size_t>(n.duration * kSampleRate);
  const double endCut = n.lowpassEnd > 0 ? n.lowpassEnd : n.lowpass;
  const double h = n.highpass > 0 ? LowpassCoefficient(n.highpass) : 0;
  double low = 0, low2 = 0, slow = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double time = static_cast<double>(i) / kSampleRate;
    const double progress = n.duration > 0 ? time / n.duration : 0;
    // Unlike a tone's, this low-pass cutoff cannot be 0 for "none", since it divides here.
    const double cutoff = n.lowpass * std::pow(endCut / n.lowpass, progress);
    const double a = LowpassCoefficient(cutoff);
    // Each frame draws from the buffer's single noise sequence, so changing a noise's length or
    // order alters all noise added later.
    const double raw = NextNoise();
    low += a * (raw - low);
    low2 += a * (low - low2);
    double v = low2;
    if (n.highpass > 0) {
      // The high-pass follows the slow part of the signal and subtracts it.
      slow += h * (v - slow);
      v -= slow;
    }
    Mix(first + i, static_cast<float>(v * n.amp * Envelop(n.env, time, n.duration)), n.pan);
  }
}

void Buffer::AddBell(double start, double duration, double freq, double amp, double ratio, double pan) {
  const auto first = static_cast<std::size_t>(std::max(0.0, start) * kSampleRate);
  const auto count = static_cast<std::size_t>(duration * kSampleRate);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // Modulation fades faster than a long note does, so the strike is bright and the tail nears a
    // pure sine.
    const double index = 2.5 * std::exp(-t / 0.25);
    const double modulator = index * std::sin(2 * kPi * freq * ratio * t);
    const double env = std::min(1.0, t / 0.002) * std::exp(-t / (duration * 0.35));
    // The decay still leaves about 6% at the end, so the last 20 ms are ramped down to avoid a
    // click.
    const double fade = std::min(1.0, (duration - t) / 0.02);
    Mix(first + i, static_cast<float>(amp * env * fade * std::sin(2 * kPi * freq * t + modulator)), pan);
  }
}

void Buffer::AddKick(double start, double amp) {
  Add(Tone{start, 0.22, 150, 45, Wave::Sine, amp, {0.002, 0.09, 0, 0.02}});
  Add(Noise{start, 0.012, amp * 0.3, {0.0005, 0.004, 0, 0.002}, 3000});
}

void Buffer::AddSnare(double start, double amp, double duration) {
  Add(Noise{start, duration, amp, {0.001, duration * 0.3, 0, 0.01}, 7000, 3000, 800});
  Add(Tone{start, 0.08, 220, 160, Wave::Triangle, amp * 0.5, {0.001, 0.03, 0, 0.01}});
}

void Buffer::AddHat(double start, double amp) {
  // The 0 keeps the low-pass cutoff constant and puts 6000 in the high-pass field.
  Add(Noise{start, 0.05, amp, {0.0005, 0.015, 0, 0.005}, 12000, 0, 6000});
}

void Buffer::Echo(double delaySeconds, double feedback, int repeats, bool wrap) {
  const auto delay = static_cast<std::size_t>(delaySeconds * kSampleRate);
  if (delay == 0 || frames_ == 0) return;
  // Repeats read this copy, so they don't echo each other; feedback 0.5 gives gains 0.5, 0.25,
  // 0.125.
  const std::vector<float> dry = samples_;
  double gain = 1;
  for (int r = 1; r <= repeats; ++r) {
    gain *= feedback;
    const std::size_t shift = delay * static_cast<std::size_t>(r);
    for (std::size_t f = 0; f < frames_; ++f) {
      std::size_t to = f + shift;
      if (to >= frames_) {
        if (!wrap) break;
        // With 100 frames, frame 90 shifted by 30 lands on 20. The modulo also covers shifts
        // longer than the buffer.
        to %= frames_;
      }
      // Odd repeats are full on the right and 0.6 on the left; even ones the reverse.
      for (int c = 0; c < channels_; ++c) {
        // Stereo echoes alternate sides a little for width.
        const double side = channels_ == 2 ? ((r % 2 == 0) == (c == 0) ? 1.0 : 0.6) : 1.0;
        At(to, c) += static_cast<float>(dry[f * channels_ + c] * gain * side);
      }
    }
  }
}

void Buffer::Normalize(double peak) {
  float loudest = 0;
  for (float s : samples_) loudest = std::max(loudest, std::fabs(s));
  // A silent buffer stays as it is, avoiding a division by zero.
  if (loudest <= 0) return;
  const float k = static_cast<float>(peak) / loudest;
  for (float& s : samples_) s *= k;
}

void Buffer::FadeEdges(double in, double out) {
  const auto inFrames = static_cast<std::size_t>(in * kSampleRate);
  const auto outFrames = static_cast<std::size_t>(out * kSampleRate);
  for (std::size_t f = 0; f < frames_; ++f) {
    double k = 1;
    if (inFrames > 0 && f < inFrames) k = static_cast<double>(f) / inFrames;
    // Written as a sum because frames_ - outFrames would wrap around when the fade is longer than
    // the buffer. Multiplying lets overlapping fades combine.
    if (outFrames > 0 && f + outFrames > frames_) k *= static_cast<double>(frames_ - f) / outFrames;
    for (int c = 0; c < channels_; ++c) At(f, c) *= static_cast<float>(k);
  }
}

bool Buffer::WriteWav(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  // WAV numbers are little-endian, so bytes go out lowest first whatever the host's order.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples_.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels_));
  u32(kSampleRate);
  u32(static_cast<std::uint32_t>(kSampleRate * channels_ * 2));
  u16(static_cast<std::uint16_t>(channels_ * 2));
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (float s : samples_) {
    // Clipping first keeps loud sums from wrapping to the opposite sign in 16 bits.
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    u16(static_cast<std::uint16_t>(v));
  }
  return static_cast<bool>(out);
}

}  // namespace orvane_assets
