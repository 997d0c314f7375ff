// The sound system on OpenAL Soft's null output: the source pool, loading of
// "snd/sounds/", voices and their hearing range, the volume law, game speed,
// the nebula environment and sound groups on a stepped clock.
#include <AL/alext.h>
#include <AL/efx.h>

#include <cmath>

#include "array.hpp"
#include "pilot.hpp"
#include "sound_test.hpp"

using Sound = SoundFixture;

static const char* version1191(void) {
   return "1.1 ALSOFT 1.19.1";
}
static const char* versionNew(void) {
   return "1.1 ALSOFT 1.23.1";
}

TEST_F(Sound, LoadsTheFixtureFolder) {
   std::string err;
   ASSERT_EQ(init(&err), 0);
   EXPECT_FALSE(sound_disabled);
   EXPECT_TRUE(sound_initialized);
   EXPECT_EQ(source_nall, 128);
   // Big-endian is refused with SDL's reason and the file's name; the upper-case
   // extension and the text file never become sounds.
   EXPECT_NE(err.find("SDL_LoadWav_RW failed:"), std::string::npos) << err;
   EXPECT_NE(err.find("Failed to load sound file 'd_big'."), std::string::npos) << err;
   EXPECT_NE(err.find("Failed to load sound file 'f_text'."), std::string::npos) << err;
   struct Case {
      const char* name;
      int channels;
      double length;
   } cases[] = {
      {"a_mono8", 1, 0.5}, {"b_stereo16", 2, 0.25}, {"c_tone", 1, 1.0}, {"compression", 1, 0.5},
      {"twice", 2, 0.3}, // the Ogg file is listed before the WAV
   };
   for (const Case& c : cases) {
      int id = sound_get(c.name);
      ASSERT_GE(id, 0) << c.name;
      EXPECT_EQ(sound_list[id].channels, c.channels) << c.name;
      EXPECT_NEAR(sound_list[id].length, c.length, 1e-3) << c.name;
   }
   int n = 0;
   for (int i = 0; i < array_size(sound_list); i++)
      n += sound_list[i].name == "twice";
   EXPECT_EQ(n, 2);
   for (const char* absent : {"d_big", "e_upper", "f_text", "A_MONO8"}) {
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(sound_get(absent), -1) << absent;
      EXPECT_NE(::testing::internal::GetCapturedStderr().find("not found in sound list"), std::string::npos);
   }
   // The compression sound got its own group, which does not follow the game speed.
   EXPECT_GE(snd_compression, 0);
   ASSERT_NE(snd_compressionG, 0);
   EXPECT_EQ(sound_al_getGroup(snd_compressionG)->speed, 0);
   EXPECT_EQ(source_ntotal, 127);
}

TEST_F(Sound, SourceLimit) {
   struct Case {
      int limit, sources;
      bool warns;
   } cases[] = {{39, 39, false}, {0, 0, true}};
   for (const Case& c : cases) {
      sound_sourceLimit = c.limit;
      std::string err;
      ASSERT_EQ(init(&err), 0);
      EXPECT_EQ(source_nall, c.sources);
      EXPECT_EQ(err.find("OpenAL failed to initialize sources") != std::string::npos, c.warns) << err;
      // No source at all: no compression group, and voices fail.
      if (c.sources == 0) {
         EXPECT_EQ(snd_compressionG, 0);
         EXPECT_EQ(sound_playPos(sound_get("a_mono8"), 0., 0., 0., 0.), -1);
      }
      sound_exit();
   }
}

TEST_F(Sound, NosoundMakesEverythingANoOp) {
   conf.nosound = 1;
   ASSERT_EQ(init(), 0);
   EXPECT_TRUE(sound_disabled);
   EXPECT_TRUE(music_disabled);
   EXPECT_FALSE(sound_initialized);
   EXPECT_EQ(sound_get("a_mono8"), 0);
   EXPECT_EQ(sound_get("no such sound"), 0);
   EXPECT_EQ(sound_playPos(0, 0., 0., 0., 0.), 0);
   EXPECT_EQ(sound_al_createGroup(4), 0);
   ::testing::internal::CaptureStderr();
   sound_stopGroup(1);
   sound_stop(1);
   sound_setSpeed(3.);
   sound_env(500.);
   sound_update(0.);
   sound_pause();
   sound_resume();
   music_choose("ambient");
   EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Sound, ClampsTheSoundSetting) {
   conf.sound = 1.5;
   std::string err;
   ASSERT_EQ(init(&err), 0);
   EXPECT_NE(err.find("Sound has invalid value, clamping to [0:1]."), std::string::npos);
   EXPECT_EQ(conf.sound, 1.);
   EXPECT_FLOAT_EQ(svolume, 1.f);
}

TEST_F(Sound, EfxProbe) {
   // Off by the setting, and off with OpenAL Soft 1.19.1 whatever the setting
   // says: no sends are read, and a nebula only slows sound down. A voice plays
   // on the mixer in a thin nebula, where that library's own reverb would abort
   // the process.
   struct Off {
      const char* what;
      int setting;
      const char* (*version)(void);
   } offs[] = {{"setting off", 0, versionNew}, {"OpenAL Soft 1.19.1", 1, version1191}};
   for (const Off& o : offs) {
      conf.al_efx = o.setting;
      sound_alVersion = o.version;
      ASSERT_EQ(init(), 0) << o.what;
      EXPECT_EQ(al_info.efx, 0) << o.what;
      EXPECT_EQ(al_info.efx_auxSends, 0) << o.what;
      EXPECT_EQ(al_info.efx_reverb, 0) << o.what;
      ASSERT_GT(sound_playPos(sound_get("c_tone"), 100., 0., 0., 0.), 0) << o.what;
      sound_env(100.);
      EXPECT_FLOAT_EQ(alGetFloat(AL_SPEED_OF_SOUND), 3433.f / 1.2f) << o.what;
      for (int i = 0; i < source_ntotal; i++) {
         ALfloat a = -1.f;
         alGetSourcef(source_total[i], AL_AIR_ABSORPTION_FACTOR, &a);
         ASSERT_FLOAT_EQ(a, 0.f) << o.what;
      }
      EXPECT_TRUE(mixerRan()) << o.what;
      EXPECT_EQ(alGetError(), AL_NO_ERROR) << o.what;
      sound_exit();
   }

   // A newer OpenAL: EFX on, with the four sends the context asked for.
   conf.al_efx = 1;
   sound_alVersion = versionNew;
   ASSERT_EQ(init(), 0);
   ASSERT_EQ(al_info.efx, 1);
   EXPECT_EQ(al_info.efx_auxSends, 4);
   EXPECT_EQ(al_info.efx_reverb, 1);
   EXPECT_EQ(al_info.efx_echo, 1);
   // The nebula is checked with the device paused and left before it resumes,
   // so the 1.19.1 mixer underneath never runs its reverb.
   auto pause = (LPALCDEVICEPAUSESOFT)alcGetProcAddress(al_device, "alcDevicePauseSOFT");
   auto resume = (LPALCDEVICERESUMESOFT)alcGetProcAddress(al_device, "alcDeviceResumeSOFT");
   ASSERT_TRUE(pause != nullptr && resume != nullptr);
   pause(al_device);
   // A nebula of density 500: sound at half speed, air absorption 1.5, but not
   // for groups; clear space puts both back.
   struct Case {
      double density;
      float speed, absorption;
   } cases[] = {{500., 3433.f / 2.f, 1.5f}, {0., 3433.f, 0.f}};
   for (const Case& c : cases) {
      sound_env(c.density);
      EXPECT_FLOAT_EQ(alGetFloat(AL_SPEED_OF_SOUND), c.speed) << c.density;
      ALfloat a = -1.f;
      alGetSourcef(source_total[0], AL_AIR_ABSORPTION_FACTOR, &a);
      EXPECT_FLOAT_EQ(a, c.absorption) << c.density;
      alGetSourcef(sound_al_getGroup(snd_compressionG)->sources[0], AL_AIR_ABSORPTION_FACTOR, &a);
      EXPECT_FLOAT_EQ(a, 0.f) << c.density;
   }
   resume(al_device);
   EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(Sound, HearingRangeFollowsTheCamera) {
   ASSERT_EQ(init(), 0);
   Pilot me{};
   me.id = PLAYER_ID;
   me.rdr_range = 1000.;
   vect_cset(&me.solid.pos, 5000., 0.);
   int snd = sound_get("c_tone");
   struct Case {
      const char* what;
      Pilot* player;
      unsigned int follow;
      int destroyed;
      double x;
      bool heard;
   } cases[] = {
      {"no player, camera on nothing", nullptr, 0, 0, 1e6, true},
      {"camera on nothing: range from the camera centre", &me, 0, 0, 900., true},
      {"camera on nothing, beyond range", &me, 0, 0, 1100., false},
      {"camera on the player: range from the ship", &me, PLAYER_ID, 0, 5900., true},
      {"camera on the player, at the range", &me, PLAYER_ID, 0, 6000., false},
      {"camera on a pilot that is gone", &me, 77, 0, 1e6, true},
      {"the player destroyed", &me, 0, 1, 1e6, true},
   };
   for (const Case& c : cases) {
      player.p = c.player;
      player.flags[PF_DESTROYED] = c.destroyed;
      if (c.follow == 0)
         cam_setTargetPos(0., 0., 0);
      else
         cam_setTargetPilot(c.follow, 0);
      int id = sound_playPos(snd, c.x, 0., 0., 0.);
      EXPECT_EQ(id > 0, c.heard) << c.what;
      if (!c.heard) {
         EXPECT_EQ(id, 0) << c.what;
      }
      sound_stopAll();
      sound_update(0.);
   }
   player.flags[PF_DESTROYED] = 0;
   cam_reset();
}

TEST_F(Sound, SameNamedVoicesCutEachOther) {
   ASSERT_EQ(init(), 0);
   int snd = sound_get("c_tone");
   struct Case {
      const char* what;
      double old_x, new_x;
      bool cut;
   } cases[] = {
      {"both near the listener", 100., 200., true},
      {"new one near, old one far", 5000., 900., true},
      {"both far, the old one farther", 3000., 2000., true},
      {"both far, the old one nearer", 2000., 3000., false},
   };
   for (const Case& c : cases) {
      int a = sound_playPos(snd, c.old_x, 0., 0., 0.);
      int other = sound_playPos(sound_get("a_mono8"), c.old_x, 0., 0., 0.);
      int b = sound_playPos(snd, c.new_x, 0., 0., 0.);
      ASSERT_GT(a, 0);
      ASSERT_GT(b, 0);
      EXPECT_EQ(voice(a)->state == VOICE_STOPPED, c.cut) << c.what;
      EXPECT_EQ(voice(other)->state, VOICE_PLAYING) << c.what; // another name is never cut
      EXPECT_EQ(voice(b)->state, VOICE_PLAYING) << c.what;
      sound_update(0.);
      EXPECT_EQ(voice(a) == nullptr, c.cut) << c.what;
      sound_stopAll();
      sound_update(0.);
      EXPECT_EQ(voice_active, nullptr);
   }
}

TEST_F(Sound, ExhaustedPoolAndStaleIds) {
   ASSERT_EQ(init(), 0);
   int snd = sound_get("c_tone");
   int free_sources = source_nstack;
   std::vector<int> ids;
   // Ever farther away, so that no new voice cuts an older one.
   for (int i = 0; i < free_sources; i++) {
      int id = sound_playPos(snd, 2000. + i, 0., 0., 0.);
      ASSERT_GT(id, 0) << i;
      ids.push_back(id);
   }
   EXPECT_EQ(sound_playPos(snd, 9000., 0., 0., 0.), -1);
   EXPECT_EQ(sound_playPos(sound_get("a_mono8"), 0., 0., 0., 0.), -1);
   for (int id : ids)
      EXPECT_EQ(voice(id)->state, VOICE_PLAYING);
   EXPECT_EQ(sound_playPos(-1, 0., 0., 0., 0.), -1);
   EXPECT_EQ(sound_playPos(array_size(sound_list), 0., 0., 0., 0.), -1);

   // A stopped voice is released by the next update; its id then finds nothing.
   sound_stop(ids[0]);
   sound_update(0.);
   EXPECT_EQ(voice(ids[0]), nullptr);
   EXPECT_EQ(source_nstack, 1);
   sound_stop(ids[0]);
   sound_updatePos(ids[0], 1., 2., 3., 4.);
   sound_stop(123456);
   EXPECT_EQ(source_nstack, 1);
   sound_updatePos(ids[1], 10., 20., 1., 2.);
   EXPECT_FLOAT_EQ(voice(ids[1])->pos[0], 10.f);
   EXPECT_FLOAT_EQ(voice(ids[1])->vel[1], 2.f);
   sound_stopAll();
   sound_update(0.);
   EXPECT_EQ(source_nstack, free_sources);
}

TEST_F(Sound, VolumeLaw) {
   ASSERT_EQ(init(), 0);
   struct Case {
      double level;
      float gain;
   } cases[] = {{0., 0.f}, {0.5, 1.f / 16.f}, {1., 1.f}};
   for (const Case& c : cases) {
      sound_volume(c.level);
      EXPECT_FLOAT_EQ(svolume, c.gain) << c.level;
      EXPECT_FLOAT_EQ(svolume_lin, (float)c.level);
      EXPECT_FLOAT_EQ(sourceGain(source_total[0]), c.gain) << c.level;
   }
}

TEST_F(Sound, GameSpeedDrivesPitchAndCompression) {
   ASSERT_EQ(init(), 0);
   int g = sound_al_createGroup(1); // follows the game speed
   ASSERT_NE(g, 0);
   alGroup* cg = sound_al_getGroup(snd_compressionG);
   // No player: base speed 1 and range 4.5, so full compression at 5.5.
   struct Case {
      double speed, loudness;
      bool compression_plays;
   } cases[] = {{1., 0., false}, {3.25, 0.5, true}, {5.5, 1., true}, {9., 1., true}, {1., 0., false}};
   for (const Case& c : cases) {
      sound_setSpeed(c.speed);
      EXPECT_DOUBLE_EQ(snd_compression_gain, c.loudness) << c.speed;
      EXPECT_FLOAT_EQ(svolume_speed, (float)(1. - c.loudness)) << c.speed;
      ALfloat pitch = 0.f;
      alGetSourcef(source_total[0], AL_PITCH, &pitch);
      EXPECT_FLOAT_EQ(pitch, (float)c.speed);
      alGetSourcef(sound_al_getGroup(g)->sources[0], AL_PITCH, &pitch);
      EXPECT_FLOAT_EQ(pitch, (float)c.speed);
      alGetSourcef(cg->sources[0], AL_PITCH, &pitch);
      EXPECT_FLOAT_EQ(pitch, 1.f); // the compression sound keeps its pitch
      if (c.compression_plays) {
         EXPECT_EQ(sourceState(cg->sources[0]), AL_PLAYING) << c.speed;
         EXPECT_DOUBLE_EQ(cg->volume, c.loudness);
         EXPECT_FLOAT_EQ(sourceGain(cg->sources[0]), (float)c.loudness);
      } else
         EXPECT_NE(cg->state == VOICE_PLAYING && sourceState(cg->sources[0]) == AL_PLAYING, true);
      // The fade of the compression group ends on the clock.
      sound_testNow += 200;
      sound_al_update();
   }
   EXPECT_NE(sourceState(cg->sources[0]), AL_PLAYING);
}

TEST_F(Sound, PauseAndResumeWalkTheVoices) {
   ASSERT_EQ(init(), 0);
   int id = sound_playPos(sound_get("c_tone"), 0., 0., 0., 0.);
   ASSERT_GT(id, 0);
   ALuint src = voice(id)->source;
   sound_pause();
   EXPECT_EQ(sourceState(src), AL_PAUSED);
   sound_resume();
   EXPECT_EQ(sourceState(src), AL_PLAYING);
}

TEST_F(Sound, GroupPlaysCutsOnlyItsLastSource) {
   ASSERT_EQ(init(), 0);
   int g = sound_al_createGroup(4);
   ASSERT_NE(g, 0);
   const alGroup* grp = sound_al_getGroup(g);
   const char* names[] = {"a_mono8", "b_stereo16", "c_tone", "twice", "compression"};
   for (const char* n : names)
      sound_playGroup(g, sound_get(n), 0); // looping: all stay busy
   for (int i = 0; i < 3; i++) {
      EXPECT_EQ(sourceState(grp->sources[i]), AL_PLAYING) << i;
      EXPECT_EQ(sourceBuffer(grp->sources[i]), (ALint)sound_list[sound_get(names[i])].buf) << i;
   }
   EXPECT_EQ(sourceState(grp->sources[3]), AL_PLAYING);
   EXPECT_EQ(sourceBuffer(grp->sources[3]), (ALint)sound_list[sound_get("compression")].buf);

   // Pause and resume the whole group.
   sound_al_pauseGroup(g);
   for (int i = 0; i < 4; i++)
      EXPECT_EQ(sourceState(grp->sources[i]), AL_PAUSED);
   sound_al_resumeGroup(g);
   for (int i = 0; i < 4; i++)
      EXPECT_EQ(sourceState(grp->sources[i]), AL_PLAYING);

   // A 100 ms fade-out on the stepped clock.
   sound_stopGroup(g);
   sound_testNow += 50;
   sound_al_update();
   EXPECT_FLOAT_EQ(sourceGain(grp->sources[0]), 0.5f);
   sound_testNow += 50;
   sound_al_update();
   for (int i = 0; i < 4; i++) {
      EXPECT_EQ(sourceState(grp->sources[i]), AL_STOPPED) << i;
      EXPECT_EQ(sourceBuffer(grp->sources[i]), 0) << i;
      EXPECT_FLOAT_EQ(sourceGain(grp->sources[i]), 1.f) << i;
   }
   EXPECT_EQ(grp->state, VOICE_PLAYING);

   // A play 50 ms into a fade cancels it at once.
   sound_playGroup(g, sound_get("c_tone"), 0);
   sound_stopGroup(g);
   sound_testNow += 50;
   sound_al_update();
   sound_playGroup(g, sound_get("a_mono8"), 0);
   EXPECT_EQ(grp->state, VOICE_PLAYING);
   sound_testNow += 100;
   sound_al_update();
   EXPECT_EQ(sourceState(grp->sources[0]), AL_PLAYING);
   EXPECT_EQ(sourceState(grp->sources[1]), AL_PLAYING);
   EXPECT_FLOAT_EQ(sourceGain(grp->sources[1]), 1.f);
}

TEST_F(Sound, GroupEdges) {
   sound_sourceLimit = 4; // the compression group takes one: three stay free
   ASSERT_EQ(init(), 0);
   ASSERT_EQ(source_nstack, 3);
   ALuint before[3] = {source_stack[0], source_stack[1], source_stack[2]};
   EXPECT_EQ(sound_al_createGroup(4), 0);
   EXPECT_EQ(source_nstack, 3);
   EXPECT_EQ(source_ntotal, 3);
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(source_stack[i], before[i]);
   // The game keeps no record of what groups play; a test asks for one.
   sound_groupPlays.clear();
   for (int i = 0; i < 3; i++)
      sound_playGroup(snd_compressionG, 0, 1);
   EXPECT_TRUE(sound_groupPlays.empty());
   soundLock();
   alSourceStop(sound_al_getGroup(snd_compressionG)->sources[0]);
   soundUnlock();
   sound_groupRecording = 1;
   ::testing::internal::CaptureStderr();
   sound_playGroup(snd_compressionG, -1, 1);
   EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
   EXPECT_EQ(sound_groupPlays, (std::vector<std::pair<int, int>>{{snd_compressionG, -1}}));
   sound_groupRecording = 0;
   sound_groupPlays.clear();
   EXPECT_NE(sourceState(sound_al_getGroup(snd_compressionG)->sources[0]), AL_PLAYING);
   // An unknown group only warns.
   ::testing::internal::CaptureStderr();
   sound_stopGroup(0);
   sound_al_pauseGroup(99);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Group '0' not found."), std::string::npos);
   EXPECT_NE(err.find("Group '99' not found."), std::string::npos);
}
