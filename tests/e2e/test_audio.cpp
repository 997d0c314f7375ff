// The real program on the default pack with OpenAL Soft writing what it plays
// into a WAV file (its "wave" output, set up by an alsoft.conf of the test).
// The test finds each sound by the strongest of a few named tones in a stretch
// of that file: the menu theme (220 Hz) fading in, the landing track (294 Hz), the
// weapon of a ship in flight (the Ember Cannon, a sweep from 1760 Hz down to
// 880 Hz) and the time compression whine (1000 Hz). A run with sound switched
// off writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "array.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "land.hpp"
#include <SDL.h>

#include "dialogue.hpp"
#include "music.hpp"
#include "pilot.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "proc.hpp"
#include "scratch.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "velk.hpp"

namespace {

const int RATE = 22050;

ScratchDir& scratch() {
   static ScratchDir dir("audio");
   return dir;
}

std::string writeConf(const std::string& wav) {
   std::string conf = (scratch() / "alsoft.conf").string();
   std::ofstream f(conf);
   f << "[general]\nchannels = mono\nfrequency = " << RATE << "\nsample-type = int16\n[wave]\nfile = " << wav
     << "\n";
   return conf;
}

// The samples written so far (16-bit mono after the "data" chunk header).
std::vector<float> readWave(const std::string& path) {
   std::ifstream f(path, std::ios::binary);
   std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
   size_t at = bytes.find("data");
   std::vector<float> out;
   if (at == std::string::npos)
      return out;
   for (size_t i = at + 8; i + 1 < bytes.size(); i += 2) {
      int16_t v;
      std::memcpy(&v, bytes.data() + i, 2);
      out.push_back(v / 32768.f);
   }
   return out;
}

// Runs frames until the file holds at least n samples (real time passes).
std::vector<float> waitSamples(const std::string& path, size_t n) {
   auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
   std::vector<float> w;
   while (std::chrono::steady_clock::now() < end) {
      w = readWave(path);
      if (w.size() >= n)
         break;
      harness_frame(16);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return w;
}

double rms(const std::vector<float>& w, double from_s, double len_s) {
   size_t a = (size_t)(from_s * RATE), n = (size_t)(len_s * RATE);
   double sum = 0.;
   for (size_t i = a; i < a + n && i < w.size(); i++)
      sum += (double)w[i] * w[i];
   return std::sqrt(sum / (double)n);
}

// The power of one frequency in a stretch (Goertzel's recurrence).
double power(const std::vector<float>& w, size_t a, size_t n, double f) {
   const double k = 2. * std::cos(2. * M_PI * f / RATE);
   double s1 = 0., s2 = 0.;
   for (size_t i = 0; i < n; i++) {
      double s0 = w[a + i] + k * s1 - s2;
      s2 = s1;
      s1 = s0;
   }
   return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Which of the given frequencies is strongest in a stretch (0 when the file is
// too short). Each check names its tone with neighbours 10 Hz either side, so a
// tone played at a wrong pitch loses to a neighbour, and the tones of the other
// sounds that could be playing then.
double strongest(const std::vector<float>& w, double from_s, double len_s, const std::vector<double>& fs) {
   size_t a = (size_t)(from_s * RATE), n = (size_t)(len_s * RATE);
   if (a + n > w.size())
      return 0.;
   double best = -1., bestf = 0.;
   for (double f : fs) {
      double p = power(w, a, n, f);
      if (p > best) {
         best = p;
         bestf = f;
      }
   }
   return bestf;
}

// The tones of the pack's tracks (bases and their fifths) other than the one a
// check looks for: the menu theme 220 Hz, landing 294 Hz, the ambient tracks
// 131, 147 and 165 Hz, combat 110 Hz.
std::vector<double> rivals(double except) {
   std::vector<double> out;
   for (double f : {110., 131., 147., 165., 220., 294.})
      if (f != except) {
         out.push_back(f);
         out.push_back(f * 1.5);
      }
   out.push_back(1000.); // the compression whine
   return out;
}

std::vector<double> around(double f, double except) {
   std::vector<double> out = rivals(except);
   for (double d : {-10., 0., 10.})
      out.push_back(f + d);
   return out;
}

double seconds(const std::vector<float>& w) {
   return (double)w.size() / RATE;
}

} // namespace

TEST(AudioRun, WaveOutputCarriesMusicAndSounds) {
   std::string wav = (scratch() / "out.wav").string();
   setenv("ALSOFT_CONF", writeConf(wav).c_str(), 1);
   setenv("ALSOFT_DRIVERS", "wave", 1);
   HarnessOptions opt;
   opt.conf_lua = "sound = 1.0\nmusic = 0.6\nvolume = 1.0\n";
   ASSERT_EQ(harness_start(opt), 0);
   ASSERT_TRUE(sound_initialized);

   // The menu theme, chosen for "load" at start-up, fades in over 2 s. The file
   // begins with silence while the program loads: the theme is measured from its
   // first sound.
   std::vector<float> w = waitSamples(wav, (size_t)(4.5 * RATE));
   ASSERT_GE(seconds(w), 4.5);
   double onset = -1.;
   for (double at = 0.; at + 0.05 < seconds(w) && onset < 0.; at += 0.01)
      if (rms(w, at, 0.05) > 0.002)
         onset = at;
   ASSERT_GE(onset, 0.) << "no music in the file";
   w = waitSamples(wav, (size_t)((onset + 3.4) * RATE));
   const double full = rms(w, onset + 2.6, 0.6);
   EXPECT_GT(full, 0.005);
   // The theme starts quieter than it ends. How long the rise takes in the file
   // depends on how the machine's load delays the fade's thread and the wave
   // writer; the fade itself is checked on a stepped clock by the music unit test.
   EXPECT_LT(rms(w, onset, 0.1), 0.5 * full);
   EXPECT_EQ(strongest(w, onset + 2.6, 0.6, around(220., 220.)), 220.);

   // A new game, then landing: the landing track replaces the theme (after the
   // 2 s fade-in).
   ASSERT_TRUE(harness_newGame("Audio"));
   ASSERT_NE(player.p, nullptr);
   Planet* port = planet_get("Lumen Hollow");
   ASSERT_NE(port, nullptr);
   double t = seconds(readWave(wav));
   land(port, 0);
   ASSERT_TRUE(landed);
   w = waitSamples(wav, (size_t)((t + 3.) * RATE));
   EXPECT_EQ(strongest(w, t + 2.3, 0.6, around(294., 294.)), 294.);

   // In flight: the player's Dart fires its Ember Cannons.
   takeoff(0);
   ASSERT_FALSE(landed);
   for (int i = 0; i < 600 && pilot_isFlag(player.p, PILOT_TAKINGOFF); i++)
      harness_step(33); // no shots before the take-off is over
   ASSERT_FALSE(pilot_isFlag(player.p, PILOT_TAKINGOFF));
   music_choose("ambient");
   harness_frame(16);
   Pilot* p = player.p;
   t = seconds(readWave(wav));
   // The shots' voices are counted where they start: on a slow run a voice may
   // have ended and left voice_active before the loop below looks.
   sound_voiceStarts.clear();
   sound_voiceRecording = 1;
   auto shots = [] {
      int n = 0;
      for (const std::string& name : sound_voiceStarts)
         n += name == "ember";
      return n;
   };
   player_setFlag(PF_FIRE_PRIMARY); // the fire key held
   // At least 0.8 s of firing; on a slow (sanitized, loaded) run longer, until a
   // shot's voice has started.
   auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
   auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   while (std::chrono::steady_clock::now() < end || (shots() == 0 && std::chrono::steady_clock::now() < latest)) {
      // Game time runs ahead of real time, so the cannons fire often.
      for (int i = 0; i < 4; i++) {
         p->energy = p->energy_max;
         harness_frame(16);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   player_rmFlag(PF_FIRE_PRIMARY);
   sound_voiceRecording = 0;
   EXPECT_GT(shots(), 0) << "no Ember Cannon voice started in 60 s of firing";
   // Each shot sweeps down from 1760 Hz to 880 Hz: some stretch of the file written
   // while firing (and shortly after: the mixer writes a little behind) has its
   // strongest tone in that band (20 Hz steps), above every track's. On a busy
   // machine few frames, and so few shots, fit in the firing time, so every
   // stretch counts.
   const double fired = seconds(readWave(wav));
   w = waitSamples(wav, (size_t)((fired + 0.6) * RATE));
   std::vector<double> band = rivals(0.);
   band.pop_back(); // no compression now; 1000 Hz is part of the sweep
   for (double f = 880.; f <= 1760.; f += 20.)
      band.push_back(f);
   double shot = 0.;
   for (double at = t; at + 0.3 <= fired + 0.6 && !(shot >= 880.); at += 0.05)
      shot = strongest(w, at, 0.3, band);
   EXPECT_GE(shot, 880.);
   EXPECT_LE(shot, 1760.);

   // Time compression: the compression whine, and other sounds fall silent.
   sound_setSpeed(6.);
   t = seconds(readWave(wav));
   w = waitSamples(wav, (size_t)((t + 1.) * RATE));
   EXPECT_EQ(strongest(w, t + 0.3, 0.6, around(1000., 0.)), 1000.);
   sound_setSpeed(1.);

   // Quitting in flight asks first; yes ends the run, and shutdown stops the music
   // thread and closes the device.
   dialogue_frameHook = [] {
      harness_pushKey(SDLK_y, 1);
      harness_pushKey(SDLK_y, 0);
   };
   harness_pushQuit();
   harness_frame(16);
   dialogue_frameHook = nullptr;
   ASSERT_TRUE(quit);
   EXPECT_EQ(harness_shutdown(), 0);
}

TEST(AudioRun, NosoundWritesNothing) {
   ScratchDir dir("audio-mute");
   std::string wav = (dir / "mute.wav").string();
   std::string conf = (dir / "alsoft.conf").string();
   {
      std::ofstream c(conf);
      c << "[wave]\nfile = " << wav << "\n";
   }
   ProcRun p = proc_start(dir.str(), {"-M", VELK_SOURCE_DAT},
                          {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf});
   EXPECT_TRUE(proc_waitFor(p, "Reached main menu", 120)) << proc_stderr(p);
   proc_signal(p, SIGTERM);
   EXPECT_EQ(proc_wait(p, 60), 0) << proc_stderr(p);
   EXPECT_NE(proc_stdout(p).find("Sound is disabled!"), std::string::npos);
   EXPECT_FALSE(std::ifstream(wav).good());
}
