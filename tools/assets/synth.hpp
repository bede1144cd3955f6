// A small synthesizer for the game's sounds: oscillators, envelopes, noise, a one-pole filter,
// echoes, and 16-bit PCM WAV output. Everything is deterministic (the noise has a fixed seed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane_assets {

inline constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw, Pulse25 };

// Attack, then an exponential decay towards sustain (time constant decay), then a release over
// the last `release` seconds of the note.
struct Envelope {
  double attack = 0.005;
  double decay = 0.2;
  double sustain = 0.0;
  double release = 0.02;
};

struct Tone {
  double start = 0;     // seconds
  double duration = 0.2;
  double freq = 440;     // Hz at the start
  double freqEnd = 0;    // Hz at the end (0: same as freq); the glide is exponential
  Wave wave = Wave::Sine;
  double amp = 0.3;
  Envelope env{};
  double vibratoHz = 0;
  double vibratoDepth = 0;  // in semitones
  double lowpass = 0;       // cutoff Hz of a one-pole low-pass (0: none)
  double pan = 0;           // -1 left .. 1 right (stereo buffers)
};

struct Noise {
  double start = 0;
  double duration = 0.1;
  double amp = 0.3;
  Envelope env{};
  double lowpass = 8000;     // cutoff at the start
  double lowpassEnd = 0;     // cutoff at the end (0: same)
  double highpass = 0;       // cutoff of a one-pole high-pass (0: none)
  double pan = 0;
};

class Buffer {
 public:
  Buffer(double seconds, int channels = 1);
  int Channels() const { return channels_; }
  std::size_t Frames() const { return frames_; }
  double Seconds() const { return static_cast<double>(frames_) / kSampleRate; }

  void Add(const Tone& t);
  void Add(const Noise& n);
  // A bell: a sine carrier with a decaying sine modulator (ratio 1.4 or as given).
  void AddBell(double start, double duration, double freq, double amp, double ratio = 1.4, double pan = 0);
  // A kick drum, a snare hit and a closed hi-hat.
  void AddKick(double start, double amp);
  void AddSnare(double start, double amp, double duration = 0.18);
  void AddHat(double start, double amp);
  // Echoes of the whole buffer; with wrap the echoes past the end come back at the start (loops).
  void Echo(double delaySeconds, double feedback, int repeats, bool wrap);
  // Scales so that the loudest sample is peak (0..1).
  void Normalize(double peak);
  // Fades the first and last seconds in and out.
  void FadeEdges(double in, double out);
  // Writes 16-bit PCM; false on an i/o failure.
  bool WriteWav(const std::string& path) const;

 private:
  float& At(std::size_t frame, int channel) { return samples_[frame * channels_ + channel]; }
  void Mix(std::size_t frame, float value, double pan);
  int channels_;
  std::size_t frames_;
  std::vector<float> samples_;
  std::uint32_t noiseState_ = 0x9E3779B9u;
  float NextNoise();
};

// The frequency of a MIDI note (69 = A4 = 440 Hz).
double Midi(double note);

}  // namespace orvane_assets
