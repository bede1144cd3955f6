// The game's clips. Music loops are written so that their echoes wrap around and the loop point
// is seamless; effects are short and end in silence.
#include "tools/assets/sounds.hpp"

#include <cmath>

namespace orvane_assets {
namespace {

// Chord tones as MIDI notes.
struct Chord {
  int root;                // bass note
  // Must not be empty: the arpeggios take their index modulo its size. Chords may have three or
  // four notes.
  std::vector<int> tones;  // pad and arpeggio notes
};

// Lays pad, bass, arpeggio, drums and melody into one stereo buffer, then adds the echo and sets
// the level. A bar lasts 4 * 60 / 112, about 2.14 s, so the 16 bars make a loop of about 34.3 s.
Buffer OpeningMusic() {
  // Casual and bright: 112 beats a minute, C - Am - F - G twice, 16 bars of 4 beats.
  const double beat = 60.0 / 112;
  // One chord per bar; bar % 8 below runs through the list twice.
  const std::vector<Chord> chords = {
      {48, {60, 64, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}, {43, {59, 62, 67}},
      {48, {60, 64, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}, {43, {59, 62, 67, 71}},
  };
  // Melody: (beat offset within the 2-bar phrase, MIDI note, length in beats), per chord pair.
  struct Note {
    // In beats from the start of the phrase, not in seconds; it is multiplied by beat when the
    // note is added.
    double at;
    int note;
    double len;
  };
  // Phrase p lies over chords 2p and 2p + 1. Each phrase fills its 8 beats exactly: the last note
  // starts at 6 and lasts 2.
  const std::vector<std::vector<Note>> phrases = {
      {{0, 76, 1}, {1, 79, 0.5}, {1.5, 76, 0.5}, {2, 74, 1}, {3, 72, 1}, {4, 72, 1.5}, {5.5, 74, 0.5}, {6, 76, 2}},
      {{0, 77, 1}, {1, 76, 0.5}, {1.5, 74, 0.5}, {2, 72, 1}, {3, 74, 1}, {4, 71, 1}, {5, 74, 1}, {6, 79, 2}},
      {{0, 76, 1}, {1, 79, 0.5}, {1.5, 81, 0.5}, {2, 79, 1}, {3, 76, 1}, {4, 77, 1.5}, {5.5, 76, 0.5}, {6, 74, 2}},
      {{0, 72, 1}, {1, 74, 0.5}, {1.5, 76, 0.5}, {2, 77, 1}, {3, 76, 1}, {4, 74, 1}, {5, 71, 1}, {6, 72, 2}},
  };
  // Two rounds of the eight chords. The melody loop counts on this: its last phrase starts at bar
  // 14 and ends with bar 16.
  const int bars = 16;
  // The buffer is exactly the 16 bars long, with no tail, so that the repeat falls on the beat.
  Buffer b(bars * 4 * beat, 2);
  for (int bar = 0; bar < bars; ++bar) {
    const Chord& c = chords[static_cast<std::size_t>(bar % 8)];
    const double t0 = bar * 4 * beat;
    // Soft pad.
    for (int tone : c.tones) {
      // One long note per chord tone, held for the whole bar. Even and odd notes go to opposite
      // sides, so 60 and 64 sit across from 67.
      b.Add(Tone{t0, 4 * beat, Midi(tone), 0, Wave::Triangle, 0.045, {0.25, 1.5, 0.6, 0.3}, 5, 0.06, 2500,
                 (tone % 2 == 0) ? -0.3 : 0.3});
    }
    // Bouncy bass on every beat, octave on the off-beats.
    for (int i = 0; i < 8; ++i) {
      // Over the C chord this gives 48, 60, 48, 60 and so on. Each note lasts 0.9 of its eighth,
      // which sets it apart from the next.
      const int note = c.root + ((i % 2 == 1) ? 12 : 0);
      b.Add(Tone{t0 + i * beat / 2, beat / 2 * 0.9, Midi(note), 0, Wave::Triangle, 0.22, {0.004, 0.18, 0.3, 0.03}});
    }
    // Plucked arpeggio in eighths.
    for (int i = 0; i < 8; ++i) {
      // Three tones cycle unevenly against the eight eighths: 60, 64, 67 gives 72, 76, 79, 72, 76,
      // 79, 72, 76. The four-note chord fits exactly twice.
      const int tone = c.tones[static_cast<std::size_t>(i) % c.tones.size()] + 12;
      b.Add(Tone{t0 + i * beat / 2, beat / 2, Midi(tone), 0, Wave::Pulse25, 0.035, {0.002, 0.08, 0, 0.02}, 0, 0,
                 3500, (i % 2 == 0) ? 0.45 : -0.45});
    }
    // Drums: kick on 1 and 3, clap-like snare on 2 and 4, hats in eighths.
    b.AddKick(t0, 0.5);
    b.AddKick(t0 + 2 * beat, 0.45);
    b.AddSnare(t0 + beat, 0.16, 0.12);
    b.AddSnare(t0 + 3 * beat, 0.16, 0.12);
    // The hats between the beats are the louder ones, which gives the rhythm its lift.
    for (int i = 0; i < 8; ++i) b.AddHat(t0 + i * beat / 2, (i % 2 == 1) ? 0.07 : 0.04);
  }
  // Melody over the second half of each 8-bar round (the first half stays open).
  for (int round = 0; round < 2; ++round) {
    for (int p = 0; p < 4; ++p) {
      // Phrases are two bars long, so round 1, phrase 0 starts at bar 8, which is beat 32 or about
      // 17.1 s.
      const double phraseStart = (round * 8 + p * 2) * 4 * beat;
      // Only the first round leaves its opening four bars without melody. The tune enters at beat
      // 16, about 8.6 s, and the second round plays all four phrases.
      if (round == 0 && p < 2) continue;
      for (const Note& n : phrases[static_cast<std::size_t>(p)]) {
        b.Add(Tone{phraseStart + n.at * beat, n.len * beat, Midi(n.note), 0, Wave::Square, 0.07,
                   {0.01, 0.35, 0.35, 0.06}, 5.5, 0.12, 3000, 0.1});
        // A quiet bell doubles the note an octave higher and rings 0.3 s longer, up to 1.2 s. A
        // half-beat note gets about 0.57 s, while a two-beat note would get 1.37 s and is cut to
        // 1.2 s.
        b.AddBell(phraseStart + n.at * beat, std::min(1.2, n.len * beat + 0.3), Midi(n.note + 12), 0.025, 3.5, -0.2);
      }
    }
  }
  // Runs after all layers are in, so that each is echoed, with a delay of three quarters of a
  // beat, about 0.4 s. The final true wraps the tail round to the start, which hides the loop
  // point.
  b.Echo(beat * 0.75, 0.28, 3, true);
  // Comes last because the echo changes the level. Finish is not used for the loops: its edge
  // fades would leave a dip at each repeat.
  b.Normalize(0.8);
  return b;
}

// Built like OpeningMusic, but faster: a bar lasts about 1.76 s and the loop about 28.2 s.
Buffer BattleMusic() {
  // Driving and tense: 136 beats a minute, Am - F - C - G, then Am - F - G - E, 16 bars.
  const double beat = 60.0 / 136;
  // The last chord is E major, whose G sharp (56) leads back to the A minor that opens the loop.
  const std::vector<Chord> chords = {
      {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
      {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}, {40, {56, 59, 64}},
  };
  const int bars = 16;
  Buffer b(bars * 4 * beat, 2);
  for (int bar = 0; bar < bars; ++bar) {
    const Chord& c = chords[static_cast<std::size_t>(bar % 8)];
    const double t0 = bar * 4 * beat;
    // Pulsing eighth-note bass.
    for (int i = 0; i < 8; ++i) {
      // The octave jump falls on the last eighth of each half bar: 45, 45, 45, 57, twice over.
      const int note = c.root + ((i == 3 || i == 7) ? 12 : 0);
      b.Add(Tone{t0 + i * beat / 2, beat / 2 * 0.85, Midi(note), 0, Wave::Saw, 0.12, {0.003, 0.12, 0.4, 0.02}, 0, 0,
                 900});
    }
    // Sixteenth arpeggio, up and down.
    static const int order[] = {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1};
    for (int i = 0; i < 16; ++i) {
      // The second half of the bar moves up another octave: A minor runs 69, 72, 76, 72 at first
      // and 81, 84, 88, 84 from the ninth note on.
      const int tone = c.tones[static_cast<std::size_t>(order[i]) % c.tones.size()] + 12 + ((i / 8) % 2) * 12;
      b.Add(Tone{t0 + i * beat / 4, beat / 4, Midi(tone), 0, Wave::Square, 0.028, {0.002, 0.05, 0, 0.01}, 0, 0,
                 4200, (i % 2 == 0) ? 0.5 : -0.5});
    }
    // Strings-like pad.
    for (int tone : c.tones) {
      b.Add(Tone{t0, 4 * beat, Midi(tone), 0, Wave::Saw, 0.03, {0.3, 2.0, 0.7, 0.2}, 4.5, 0.08, 1400,
                 (tone % 2 == 0) ? -0.4 : 0.4});
    }
    // Drums: four-on-the-floor kick, snare on 2 and 4, hats on the off-beats; a fill every 4th bar.
    for (int i = 0; i < 4; ++i) b.AddKick(t0 + i * beat, 0.5);
    b.AddSnare(t0 + beat, 0.22);
    b.AddSnare(t0 + 3 * beat, 0.22);
    // The quarter-beat shift puts the hats at 0.25, 0.75, 1.25 beats and so on, between the bass
    // notes and clear of the kicks.
    for (int i = 0; i < 8; ++i) b.AddHat(t0 + i * beat / 2 + beat / 4, 0.06);
    if (bar % 4 == 3) {
      // Four sixteenths on the last beat, growing from 0.1 to 0.22. The first falls together with
      // the regular snare on that beat and adds to it.
      for (int i = 0; i < 4; ++i) b.AddSnare(t0 + 3 * beat + i * beat / 4, 0.1 + 0.04 * i, 0.1);
    }
  }
  // A lead line in the second 8 bars.
  const int lead[] = {69, 72, 76, 74, 72, 71, 72, 74, 76, 77, 76, 74, 72, 71, 68, 71};
  // Sixteen notes of two beats each fill the 32 beats from bar 8 to the end. Changing the number
  // of notes or bars needs the other changed too.
  for (int i = 0; i < 16; ++i) {
    const double t = (8 * 4 + i * 2) * beat;
    b.Add(Tone{t, 2 * beat, Midi(lead[i]), 0, Wave::Saw, 0.05, {0.02, 0.6, 0.4, 0.08}, 6, 0.15, 2600, 0.15});
  }
  // The delay is half a beat, about 0.22 s, so the repeats fall on the eighths. It wraps round as
  // in the opening music.
  b.Echo(beat * 0.5, 0.25, 3, true);
  b.Normalize(0.8);
  return b;
}

// One-shot effects have a single channel, unlike the two-channel music. The length must cover the
// last note's start plus its duration.
Buffer Effect(double seconds) { return Buffer(seconds, 1); }

// Last step of each effect. The short fades, 2 ms in and 10 ms out, keep the clip from starting or
// stopping with a click. They come before Normalize, so the peak is set on the faded sound.
Buffer Finish(Buffer b, double peak = 0.85) {
  b.FadeEdges(0.002, 0.01);
  b.Normalize(peak);
  return b;
}

// A tone falling an octave, 1400 to 700, with a very short burst of noise for the attack.
Buffer Click() {
  Buffer b = Effect(0.06);
  b.Add(Tone{0, 0.05, 1400, 700, Wave::Sine, 0.6, {0.0008, 0.012, 0, 0.005}});
  b.Add(Noise{0, 0.02, 0.3, {0.0005, 0.005, 0, 0.003}, 5000, 0, 1500});
  return Finish(b, 0.6);
}

// Two bells a fifth apart, 84 and 91, the second 90 ms later. It ends at 0.69 s, just inside the
// buffer.
Buffer TapStart() {
  Buffer b = Effect(0.7);
  b.AddBell(0, 0.5, Midi(84), 0.5, 2.0);
  b.AddBell(0.09, 0.6, Midi(91), 0.5, 2.0);
  b.Add(Tone{0, 0.25, Midi(72), Midi(84), Wave::Triangle, 0.2, {0.005, 0.1, 0, 0.05}});
  return Finish(b);
}

Buffer Collect() {
  Buffer b = Effect(0.45);
  b.Add(Tone{0, 0.09, Midi(88), 0, Wave::Square, 0.3, {0.002, 0.06, 0.3, 0.01}, 0, 0, 6000});
  // Starts 20 ms before the first note ends, so the two run together without a gap.
  b.Add(Tone{0.07, 0.35, Midi(95), 0, Wave::Square, 0.3, {0.002, 0.12, 0, 0.05}, 0, 0, 6000});
  return Finish(b, 0.7);
}

Buffer Boing() {
  Buffer b = Effect(0.6);
  b.Add(Tone{0, 0.55, 180, 520, Wave::Sine, 0.7, {0.005, 0.3, 0, 0.08}, 14, 1.5});
  return Finish(b, 0.7);
}

Buffer Debuff() {
  Buffer b = Effect(0.9);
  const int notes[] = {67, 63, 60, 55};
  for (int i = 0; i < 4; ++i) {
    // Each note also sinks by a semitone while it sounds, on top of the falling line. The last one
    // starts at 0.39 s and ends at 0.74 s.
    b.Add(Tone{i * 0.13, 0.35, Midi(notes[i]), Midi(notes[i] - 1), Wave::Saw, 0.3, {0.005, 0.2, 0, 0.05}, 6, 0.3,
               1800});
  }
  return Finish(b);
}

Buffer Bonus() {
  Buffer b = Effect(0.8);
  const int notes[] = {72, 76, 79, 84, 88};
  // The bells start 60 ms apart but last 0.5 s, so they pile up into a C major chord.
  for (int i = 0; i < 5; ++i) b.AddBell(i * 0.06, 0.5, Midi(notes[i]), 0.35, 3.0);
  b.Add(Noise{0.1, 0.6, 0.06, {0.05, 0.2, 0, 0.2}, 12000, 0, 7000});
  return Finish(b);
}

Buffer ClockTick() {
  Buffer b = Effect(0.08);
  b.Add(Tone{0, 0.03, 2600, 2200, Wave::Sine, 0.5, {0.0005, 0.006, 0, 0.003}});
  b.Add(Noise{0, 0.015, 0.4, {0.0003, 0.003, 0, 0.002}, 9000, 0, 3000});
  return Finish(b, 0.55);
}

Buffer CardSlide() {
  Buffer b = Effect(0.22);
  // The noise sweeps upwards from 2500 to 7000, which makes the swish.
  b.Add(Noise{0, 0.2, 0.7, {0.02, 0.08, 0, 0.04}, 2500, 7000, 600});
  return Finish(b, 0.6);
}

Buffer JustGoal() {
  Buffer b = Effect(1.2);
  // The chord tones start together, not one after another, and the bell below adds the top C, an
  // octave above the highest of them.
  for (int tone : {72, 76, 79, 84}) {
    b.Add(Tone{0, 1.1, Midi(tone), 0, Wave::Saw, 0.15, {0.01, 0.5, 0.2, 0.3}, 5, 0.1, 3000});
  }
  b.AddBell(0, 1.0, Midi(96), 0.3, 3.5);
  return Finish(b);
}

Buffer ChangeTurn() {
  Buffer b = Effect(0.6);
  b.Add(Noise{0, 0.3, 0.25, {0.08, 0.1, 0, 0.1}, 800, 6000, 300});
  b.AddBell(0.12, 0.45, Midi(79), 0.4, 2.0);
  b.AddBell(0.2, 0.4, Midi(86), 0.3, 2.0);
  return Finish(b, 0.7);
}

Buffer BellsPositive() {
  Buffer b = Effect(1.6);
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) b.AddBell(i * 0.12, 1.2, Midi(notes[i]), 0.35, 1.4);
  // Starts at 0.36 s, together with the fourth bell (3 * 0.12), and puts a low C under the rising
  // chord.
  b.Add(Tone{0.36, 1.1, Midi(60), 0, Wave::Triangle, 0.15, {0.02, 0.6, 0, 0.3}});
  return Finish(b);
}

Buffer BellsNegative() {
  Buffer b = Effect(1.6);
  const int notes[] = {76, 72, 69, 63};
  for (int i = 0; i < 4; ++i) b.AddBell(i * 0.16, 1.1, Midi(notes[i]), 0.35, 1.4);
  // Enters with the last bell (3 * 0.16 = 0.48 s), an octave below its note 63.
  b.Add(Tone{0.48, 1.0, Midi(51), 0, Wave::Triangle, 0.15, {0.02, 0.6, 0, 0.3}});
  return Finish(b);
}

Buffer CastSpell() {
  Buffer b = Effect(0.9);
  b.Add(Tone{0, 0.8, Midi(64), Midi(88), Wave::Sine, 0.25, {0.05, 0.4, 0.2, 0.2}, 9, 0.4});
  // Stepping by 5 modulo 12 gives a scattered but fixed order: 84, 89, 94, 87, 92, 85, 90, 95. The
  // eight notes differ and stay within one octave. The last bell ends at 0.89 s of 0.9.
  for (int i = 0; i < 8; ++i) b.AddBell(0.05 + i * 0.07, 0.35, Midi(84 + (i * 5) % 12), 0.12, 3.0);
  b.Add(Noise{0, 0.8, 0.08, {0.1, 0.3, 0, 0.2}, 9000, 0, 5000});
  return Finish(b);
}

Buffer LevelUp() {
  Buffer b = Effect(1.3);
  const int notes[] = {60, 64, 67, 72, 76, 79};
  for (int i = 0; i < 6; ++i) {
    b.Add(Tone{i * 0.06, 0.2, Midi(notes[i]), 0, Wave::Square, 0.15, {0.003, 0.08, 0, 0.03}, 0, 0, 5000});
  }
  for (int tone : {72, 76, 79, 84}) {
    // The closing chord enters at 0.38 s, while the last note of the run (0.3 to 0.5 s) still
    // sounds.
    b.Add(Tone{0.38, 0.85, Midi(tone), 0, Wave::Saw, 0.1, {0.01, 0.4, 0.3, 0.25}, 5, 0.1, 3500});
  }
  b.AddBell(0.38, 0.9, Midi(96), 0.25, 3.5);
  return Finish(b);
}

Buffer TimeWarp() {
  Buffer b = Effect(1.2);
  b.Add(Tone{0, 1.1, 900, 120, Wave::Saw, 0.3, {0.01, 0.6, 0.2, 0.2}, 7, 2.0, 2200});
  // Both tones fall by the same factor, 7.5, so this one stays a fifth above the other all the way
  // down.
  b.Add(Tone{0, 1.1, 1350, 180, Wave::Sine, 0.2, {0.01, 0.6, 0.2, 0.2}, 5, 1.0});
  // No wrap here: the clip plays once, and a wrapped tail would be heard at its start.
  b.Echo(0.09, 0.35, 3, false);
  return Finish(b);
}

// The same three notes serve both clips: 76, 81, 88 when up is true and the reverse when it is
// false.
Buffer Beeps(bool up) {
  Buffer b = Effect(0.45);
  const int notes[] = {76, 81, 88};
  for (int i = 0; i < 3; ++i) {
    const int n = up ? notes[i] : notes[2 - i];
    b.Add(Tone{i * 0.09, 0.08, Midi(n), 0, Wave::Sine, 0.45, {0.002, 0.05, 0.4, 0.01}});
  }
  return Finish(b, 0.7);
}

Buffer ClimbingBells() {
  Buffer b = Effect(1.2);
  // Climbs in whole tones from 72 to 90. The last bell starts at 0.63 s and ends at 1.08 s.
  for (int i = 0; i < 10; ++i) b.AddBell(i * 0.07, 0.45, Midi(72 + i * 2), 0.25, 2.0, 0);
  return Finish(b);
}

Buffer BendingClimb() {
  Buffer b = Effect(1.1);
  b.Add(Tone{0, 1.0, Midi(48), Midi(72), Wave::Saw, 0.3, {0.05, 0.5, 0.5, 0.2}, 6, 0.3, 2500});
  // Glides two octaves like the voice above, a fifth higher. Its slightly different wobble rate,
  // 6.3 against 6, keeps the two from moving in step.
  b.Add(Tone{0, 1.0, Midi(55), Midi(79), Wave::Saw, 0.2, {0.05, 0.5, 0.5, 0.2}, 6.3, 0.3, 2500});
  // Ends at exactly 1.1 s, the length of the buffer, so a later start or longer ring needs a
  // longer clip.
  b.AddBell(0.85, 0.25, Midi(91), 0.2, 2.0);
  return Finish(b);
}

Buffer Charge() {
  Buffer b = Effect(1.05);
  b.Add(Tone{0, 1.0, Midi(60), Midi(72), Wave::Sine, 0.35, {0.3, 1.0, 0.8, 0.05}, 10, 0.25});
  b.Add(Tone{0, 1.0, Midi(67), Midi(79), Wave::Triangle, 0.2, {0.4, 1.0, 0.8, 0.05}, 11, 0.2});
  b.Add(Noise{0, 1.0, 0.18, {0.7, 1.0, 0.8, 0.05}, 1500, 9000, 400});
  return Finish(b);
}

Buffer Burn() {
  Buffer b = Effect(1.0);
  b.Add(Noise{0, 0.95, 0.4, {0.05, 0.5, 0.2, 0.3}, 1200, 500});
  for (int i = 0; i < 14; ++i) {
    // Crackles come every 60 ms plus 0 to 30 ms of uneven delay: the first four are late by 0, 10,
    // 20 and 30 ms. The delay comes from i, not from a random source, so the timing is the same in
    // each build.
    const double t = 0.04 + i * 0.06 + ((i * 37) % 7) * 0.005;
    b.Add(Noise{t, 0.015, 0.5, {0.0005, 0.004, 0, 0.003}, 9000, 0, 2500});
  }
  return Finish(b);
}

// Times scale with seconds, which must be well above the 0.02 taken off the noise. The low tone
// drops to 0.4 of its pitch: a rumble of 110 ends at 44, and 70 ends at 28.
Buffer Explosion(double seconds, double rumble) {
  Buffer b = Effect(seconds);
  b.Add(Noise{0, seconds - 0.02, 0.9, {0.002, seconds * 0.25, 0, 0.1}, 6000, 300});
  b.Add(Tone{0, seconds * 0.7, rumble, rumble * 0.4, Wave::Sine, 0.6, {0.002, seconds * 0.2, 0, 0.1}});
  return Finish(b, 0.9);
}

Buffer Bolt() {
  Buffer b = Effect(0.8);
  b.Add(Tone{0, 0.25, 3200, 300, Wave::Saw, 0.3, {0.001, 0.1, 0, 0.03}, 0, 0, 6000});
  // The pitch is given directly as a frequency here, not through Midi.
  b.AddBell(0.05, 0.7, 1210, 0.25, 2.76);
  b.Add(Noise{0, 0.35, 0.3, {0.001, 0.08, 0, 0.1}, 8000, 1500, 1200});
  return Finish(b);
}

Buffer WinFanfare() {
  Buffer b = Effect(2.0);
  struct N {
    // In seconds, unlike the notes of the opening melody, which are in beats.
    double at, len;
    int note;
  };
  // Each note starts where the one before ends, and the last ends at 1.9 s. The chord and bell
  // below start with that last note at 1.1 s, so they must move with it.
  const N notes[] = {{0, 0.15, 67}, {0.15, 0.15, 72}, {0.3, 0.15, 76}, {0.45, 0.5, 79}, {0.95, 0.15, 76}, {1.1, 0.8, 84}};
  for (const N& n : notes) {
    b.Add(Tone{n.at, n.len, Midi(n.note), 0, Wave::Square, 0.18, {0.005, 0.3, 0.5, 0.05}, 5, 0.08, 4000});
    b.Add(Tone{n.at, n.len, Midi(n.note - 12), 0, Wave::Saw, 0.1, {0.005, 0.3, 0.5, 0.05}, 0, 0, 2000});
  }
  for (int tone : {60, 64, 67}) b.Add(Tone{1.1, 0.85, Midi(tone), 0, Wave::Saw, 0.08, {0.01, 0.5, 0.4, 0.3}});
  b.AddBell(1.1, 0.85, Midi(96), 0.2, 3.5);
  return Finish(b);
}

Buffer LoseTrombone() {
  Buffer b = Effect(2.0);
  const int notes[] = {67, 66, 65};
  for (int i = 0; i < 3; ++i) {
    b.Add(Tone{i * 0.35, 0.33, Midi(notes[i]), 0, Wave::Saw, 0.3, {0.03, 0.3, 0.6, 0.05}, 0, 0, 1200});
  }
  // Follows the three short notes without a break in their rhythm (3 * 0.35 = 1.05 s) and sags
  // from 64 to 63.
  b.Add(Tone{1.05, 0.9, Midi(64), Midi(63), Wave::Saw, 0.3, {0.03, 0.6, 0.6, 0.2}, 5, 0.35, 1200});
  return Finish(b, 0.7);
}

Buffer DrumRoll() {
  // 3.14 s: a snare roll swelling from soft to loud, closed by a cymbal-like crash at 2.9 s.
  const double length = 3.14;
  Buffer b = Effect(length);
  const double end = 2.9;
  double t = 0;
  int i = 0;
  // The step shrinks from 50 ms towards 35 ms but stays positive, so the loop ends. Halfway
  // through, the base loudness is 0.08 + 0.3 * 0.25 = 0.155 and the step 42.5 ms.
  while (t < end) {
    const double progress = t / end;
    const double amp = 0.08 + 0.3 * progress * progress;
    // Every second stroke is softer, like two alternating hands.
    b.AddSnare(t, amp * ((i % 2 == 0) ? 1.0 : 0.8), 0.07);
    t += 0.05 - 0.015 * progress;  // the strokes tighten towards the end
    ++i;
  }
  b.AddSnare(end, 0.9, 0.2);
  b.AddKick(end, 0.9);
  // Lasts for the remaining 0.24 s, so the crash fills the clip to its end.
  b.Add(Noise{end, length - end, 0.5, {0.001, 0.15, 0, 0.05}, 11000, 0, 4000});
  return Finish(b, 0.9);
}

}  // namespace

// Pairs each output path, relative to the asset folder and without extension, with the function
// that builds it. Nothing is synthesized until make is called. Paths must be unique, or a later
// clip would overwrite an earlier one's file.
std::vector<SoundClip> GameSounds() {
  const std::string common = "Sounds/Effects/Common/";
  const std::string opening = "Sounds/Effects/Opening/";
  const std::string home = "Sounds/Effects/Home/";
  const std::string match = "Sounds/Effects/Match/";
  // Builders that take arguments are wrapped in lambdas, so one function can serve two clips.
  return {
      {"Sounds/BGM/Opening/Casual - Level 1 (Loop_02)", OpeningMusic},
      {"Sounds/BGM/Match/bgm1", BattleMusic},
      {common + "UI_Click_Organic_mono", Click},
      {opening + "tap-start", TapStart},
      {home + "Collect 4", Collect},
      {match + "Boing sound 1", Boing},
      {match + "Debuff 18", Debuff},
      {match + "Bonus", Bonus},
      {match + "clock-tick", ClockTick},
      {match + "draw", CardSlide},
      {match + "justGoal", JustGoal},
      {match + "changeTurn", ChangeTurn},
      {match + "MUSIC_EFFECT_Bell_Voice_Positive_03_stereo", BellsPositive},
      {match + "MUSIC_EFFECT_Bell_Voice_Negative_04_stereo", BellsNegative},
      {match + "usingSPCard", CastSpell},
      {match + "levelup", LevelUp},
      {match + "TIME_WARP_Stop_01_mono", TimeWarp},
      {match + "UI_Animate_Clean_Beeps_Appear_stereo", [] { return Beeps(true); }},
      {match + "UI_Animate_Clean_Beeps_Disappear_stereo", [] { return Beeps(false); }},
      {match + "MAGIC_SPELL_Attacking_Climbing_Bells_stereo", ClimbingBells},
      {match + "MAGIC_SPELL_Bending_Synth_Climb_stereo", BendingClimb},
      {match + "CHARGE_Complex_Wet_12_Semi_Up_1000ms_stereo", Charge},
      {match + "burn", Burn},
      {match + "Explosion Tiny_06", [] { return Explosion(0.55, 110); }},
      {match + "MAGIC_SPELL_Fast_Bolt_Metallic_Dirty_Tail_stereo", Bolt},
      {match + "etfx_explosion_rocket", [] { return Explosion(1.3, 70); }},
      {match + "Win sound 5", WinFanfare},
      {match + "Lose sound 23", LoseTrombone},
      {match + "drum-roll", DrumRoll},
  };
}

}  // namespace orvane_assets
