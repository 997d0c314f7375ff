// Sound tests: OpenAL Soft's null output (ALSOFT_DRIVERS=null), the fixture pack
// of tests/data/sound mounted, and sound set up afresh for each test.
#pragma once
#include <gtest/gtest.h>
#include <physfs.h>

#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "camera.hpp"
#include "conf.hpp"
#include "log.hpp"
#include "music.hpp"
#include "player.hpp"
#include "sound.hpp"
#include "vlua.hpp"

// A clock the test steps by hand.
inline std::atomic<uint32_t> sound_testNow{0};
inline uint32_t sound_testTicks(void) {
   return sound_testNow.load();
}

struct SoundFixture : ::testing::Test {
   const char* (*realVersion)(void) = nullptr;

   static void SetUpTestSuite() {
      if (!PHYSFS_isInit()) {
         ASSERT_NE(PHYSFS_init(nullptr), 0);
      }
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/sound", nullptr, 1), 0);
      if (velkL == nullptr)
         vlua_init();
   }
   static void TearDownTestSuite() { PHYSFS_unmount(VELK_TEST_DATA "/sound"); }

   void SetUp() override {
      realVersion = sound_alVersion;
      conf.nosound = 0;
      conf.sound = 1.;
      conf.music = 1.;
      conf.volume = 1.;
      conf.al_efx = 1;
      conf.dt_mod = 1.;
      sound_sourceLimit = -1;
      sound_testNow = 1000;
      sound_ticks = sound_testTicks;
      music_ticks = sound_testTicks;
      player.p = nullptr;
      cam_reset();
   }
   void TearDown() override {
      if (sound_initialized)
         sound_exit();
      sound_disabled = 1;
      music_disabled = 1;
      sound_alVersion = realVersion;
      sound_sourceLimit = -1;
      player.p = nullptr;
   }

   // sound_init with its warnings captured into `err`.
   int init(std::string* err = nullptr) {
      ::testing::internal::CaptureStderr();
      int ret = sound_init();
      std::string e = ::testing::internal::GetCapturedStderr();
      if (err != nullptr)
         *err = e;
      return ret;
   }

   // Waits (up to 5 s of real time) until pred holds.
   template <typename F>
   static bool waitFor(F pred) {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < end) {
         if (pred())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return pred();
   }

   // Waits until OpenAL's mixer has mixed `ms` of sound after the call, as the
   // device's clock counts it: what the test set on a source or an effect just
   // before has then gone through the mixer (it takes changes up between its
   // updates of about 20 ms). Says how far the clock got when 30 s of real time
   // were not enough.
   static ::testing::AssertionResult mixerRan(int ms = 100) {
      if (al_device == nullptr || !alcIsExtensionPresent(al_device, "ALC_SOFT_device_clock"))
         return ::testing::AssertionFailure() << "the device has no clock that tells whether its mixer ran";
      auto get = (LPALCGETINTEGER64VSOFT)alcGetProcAddress(al_device, "alcGetInteger64vSOFT");
      auto clock = [get] {
         ALCint64SOFT ns = 0;
         soundLock();
         get(al_device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
         soundUnlock();
         return ns;
      };
      const ALCint64SOFT from = clock(), want = from + (ALCint64SOFT)ms * 1000000;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      for (ALCint64SOFT at = from; at < want; at = clock()) {
         if (std::chrono::steady_clock::now() >= end)
            return ::testing::AssertionFailure() << "the mixer mixed " << (at - from) / 1000000 << " ms of sound in 30 s, not "
                                                 << ms << " ms";
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return ::testing::AssertionSuccess();
   }

   static ALint sourceState(ALuint s) {
      ALint st = 0;
      soundLock();
      alGetSourcei(s, AL_SOURCE_STATE, &st);
      soundUnlock();
      return st;
   }
   static float sourceGain(ALuint s) {
      ALfloat g = -1.f;
      soundLock();
      alGetSourcef(s, AL_GAIN, &g);
      soundUnlock();
      return g;
   }
   static ALint sourceBuffer(ALuint s) {
      ALint b = 0;
      soundLock();
      alGetSourcei(s, AL_BUFFER, &b);
      soundUnlock();
      return b;
   }
   static alVoice* voice(int id) {
      for (alVoice* v = voice_active; v != nullptr; v = v->next)
         if (v->id == id)
            return v;
      return nullptr;
   }
};
