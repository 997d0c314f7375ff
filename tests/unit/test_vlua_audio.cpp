// The Lua audio module on OpenAL Soft's null output: shared buffers, seeking,
// volume, named effects and their routing, and engine sounds played by name.
#include <SDL_thread.h>

#include "lua_test.hpp"
#include "sound_test.hpp"
#include "vlua_audio.hpp"
#include "vlua_music.hpp"

static const char* versionEfx(void) {
   return "1.1 ALSOFT 1.23.0";
}

struct LuaAudioTest : SoundFixture {
   LuaTestState* lt = nullptr;
   void SetUp() override {
      SoundFixture::SetUp();
      ASSERT_EQ(init(), 0);
      lt = new LuaTestState();
      vlua_loadStandard(lt->env);
      vlua_loadAudio(lt->env);
      vlua_loadMusic(lt->env);
   }
   void TearDown() override {
      delete lt;
      lua_gc(velkL, LUA_GCCOLLECT, 0);
      SoundFixture::TearDown();
   }
   LuaAudio* global(const char* name) {
      vlua_getenv(lt->env, name);
      LuaAudio* la = static_cast<LuaAudio*>(lua_touserdata(velkL, -1));
      lua_pop(velkL, 1);
      return la;
   }
   std::string run(const std::string& code) { return lt->run(code); }
   // Sound set up again with EFX on: the probe keeps it off on OpenAL Soft
   // 1.19.1, so it is told of a newer library.
   void efxOn() {
      sound_exit();
      sound_alVersion = versionEfx;
      ASSERT_EQ(init(), 0);
      ASSERT_EQ(al_info.efx, 1) << alGetString(AL_VERSION);
   }
};

// Whether another thread can take sound_lock now (it is re-entrant, so the
// test's own thread always could).
static int lockIsFree(void) {
   SDL_Thread* t = SDL_CreateThread(
      [](void*) -> int {
         if (SDL_TryLockMutex(sound_lock) != 0)
            return 0;
         SDL_UnlockMutex(sound_lock);
         return 1;
      },
      "locktest", nullptr);
   int ret = 0;
   SDL_WaitThread(t, &ret);
   return ret;
}

TEST_F(LuaAudioTest, Effects) {
   ASSERT_NO_FATAL_FAILURE(efxOn());
   ASSERT_EQ(run("A = audio.new('snd/sounds/c_tone.ogg')"), "");
   EXPECT_EQ(alGetError(), AL_NO_ERROR);
   // highlimit=false: OpenAL Soft 1.19.1's mixer, underneath, aborts on a reverb with its decay HF limit on.
   EXPECT_EQ(run("audio.setEffect('hall', {type='reverb', decaytime=5, highlimit=false, volume=0.5})"), "");
   EXPECT_EQ(alGetError(), AL_NO_ERROR);
   EXPECT_EQ(run("assert(A:setEffect('hall') == true)"), "");
   EXPECT_TRUE(mixerRan());
   EXPECT_EQ(alGetError(), AL_NO_ERROR);
   EXPECT_EQ(run("assert(A:setEffect('hall', false) == true)"), "");
   // Redefining a name keeps it usable.
   EXPECT_EQ(run("audio.setEffect('hall', {type='echo', delay=0.1}) assert(A:setEffect('hall'))"), "");
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(run("assert(select('#', A:setEffect('nowhere')) == 0)"), "");
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unknown audio effect 'nowhere'!"), std::string::npos);
   EXPECT_TRUE(lockIsFree());

   // Bad definitions raise before anything is made, and leave the lock free:
   // a music command right after still completes.
   struct Bad {
      const char* code;
      const char* error;
   } bad[] = {
      {"audio.setEffect('x', {type='bogus'})", "Usupported audio effect type 'bogus'!"},
      {"audio.setEffect('x', {type='chorus', waveform=1.5})", "'waveform' must be an integer"},
      // Integers OpenAL's int holds: read with a cast, 2^32 + 1 was 1.
      {"audio.setEffect('x', {type='chorus', waveform=2^32 + 1})", "'waveform' must be an integer"},
      {"audio.setEffect('x', {type='chorus', phase=1/0})", "'phase' must be an integer"},
      {"audio.setEffect('x', {type='pitchshifter', tunecoarse=-2^31 - 1})", "'tunecoarse' must be an integer"},
      {"audio.setEffect('x', {type='chorus', phase=0/0})", "'phase' must be an integer"},
      {"audio.setEffect('x', {type='echo', delay='soon'})", "'delay' must be a number"},
      {"audio.setEffect('x', {})", "string expected"},
      {"audio.setEffect('x')", "table expected"},
   };
   for (const Bad& b : bad) {
      EXPECT_NE(run(b.code).find(b.error), std::string::npos) << b.code;
      EXPECT_TRUE(lockIsFree()) << b.code;
   }
   // A music command right after still completes.
   music_postCommand(MUSIC_CMD_STOP);
   EXPECT_FALSE(music_isPlaying());
   EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(LuaAudioTest, EveryEffectTypePlays) {
   ASSERT_NO_FATAL_FAILURE(efxOn());
   const char* v = alGetString(AL_VERSION);
   const bool lib1191 = v != nullptr && std::string(v) == "1.1 ALSOFT 1.19.1";
   ASSERT_EQ(run("A = audio.new('snd/sounds/c_tone.ogg') A:setLooping(true) A:play()"), "");
   const char* types[] = {"reverb",    "distortion",   "chorus",       "compressor", "echo",
                          "ringmodulator", "equalizer", "pitchshifter", "vocalmorpher", "flanger",
                          "frequencyshifter"};
   for (const char* t : types) {
      ::testing::internal::CaptureStderr();
      // highlimit=false: OpenAL Soft 1.19.1's mixer, underneath, aborts on a reverb with its decay HF limit on.
      const char* extra = std::string(t) == "reverb" ? ", highlimit=false" : "";
      std::string code =
         std::string("audio.setEffect('fx', {type='") + t + "'" + extra + ", volume=0.5}) assert(A:setEffect('fx'))";
      EXPECT_EQ(run(code), "") << t;
      EXPECT_TRUE(mixerRan()) << t;
      // A type the library lacks (OpenAL Soft 1.19.1's vocal morpher) is named in
      // the log; its effect passes the sound through unchanged.
      std::string err = ::testing::internal::GetCapturedStderr();
      if (std::string(t) == "vocalmorpher" && lib1191)
         EXPECT_NE(err.find("does not support the audio effect type 'vocalmorpher'"), std::string::npos) << err;
      else
         EXPECT_EQ(err, "") << t;
      EXPECT_EQ(alGetError(), AL_NO_ERROR) << t;
   }
   EXPECT_EQ(run("assert(not A:isStopped())"), "");
   EXPECT_TRUE(lockIsFree());
}

TEST_F(LuaAudioTest, ClonesShareOneBuffer) {
   ASSERT_EQ(run("A = audio.new('snd/sounds/c_tone.ogg') B = A:clone() C = audio.new('snd/sounds/c_tone.ogg')"), "");
   LuaAudio* a = global("A");
   LuaAudio* b = global("B");
   ASSERT_NE(a->buf, nullptr);
   EXPECT_EQ(a->buf, b->buf);
   EXPECT_NE(a->source, b->source);
   EXPECT_EQ(a->buf->refcount, 2);
   EXPECT_EQ(run("assert(A == A) assert(A ~= B) assert(A ~= C)"), "");
   ALuint buf = a->buf->buffer;
   ASSERT_EQ(run("A = nil collectgarbage()"), "");
   EXPECT_TRUE(alIsBuffer(buf));
   EXPECT_EQ(b->buf->refcount, 1);
   ASSERT_EQ(run("B = nil collectgarbage()"), "");
   EXPECT_FALSE(alIsBuffer(buf));
   // A script calling __gc itself frees nothing twice.
   EXPECT_EQ(run("C:__gc() C:__gc() C = nil collectgarbage()"), "");
}

TEST_F(LuaAudioTest, NewChecksItsArgument) {
   EXPECT_NE(run("audio.new(5)").find("Invalid parameter for audioL_new."), std::string::npos);
   EXPECT_NE(run("audio.new('snd/sounds/absent.wav')").find("Unable to open 'snd/sounds/absent.wav'"),
             std::string::npos);
   // A file that is neither WAV nor Ogg: an object that plays nothing.
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(run("T = audio.new('snd/sounds/f_text.wav') assert(T:play())"), "");
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to load sound file"), std::string::npos);
   EXPECT_EQ(run("T:setVolume(0.5) assert(T:getVolume() == 0.5)"), "");
}

TEST_F(LuaAudioTest, SeekVolumeAndState) {
   ASSERT_EQ(run("A = audio.new('snd/sounds/c_tone.ogg')"), "");
   // Offsets of a playing source (the null output plays in real time).
   EXPECT_EQ(run("A:play() A:seek(0.5) assert(math.abs(A:tell() - 0.5) < 0.05)"), "");
   EXPECT_EQ(run("A:seek(800, 'samples') assert(math.abs(A:tell('samples') - 800) < 400)"), "");
   EXPECT_EQ(run("A:seek(800, 'samples') assert(math.abs(A:tell('seconds') - 0.1) < 0.05)"), "");
   for (const char* bad : {"A:seek(1, 'bytes')", "A:tell('frames')"})
      EXPECT_NE(run(bad).find("Should be either 'seconds' or 'samples'!"), std::string::npos) << bad;
   struct Case {
      double set, get;
   } cases[] = {{2., 1.}, {-1., 0.}, {0.25, 0.25}};
   for (const Case& c : cases) {
      ASSERT_EQ(run("A:setVolume(" + std::to_string(c.set) + ") V = A:getVolume()"), "");
      vlua_getenv(lt->env, "V");
      EXPECT_NEAR(lua_tonumber(velkL, -1), c.get, 1e-6) << c.set;
      lua_pop(velkL, 1);
   }
   // At sound level 0 an object's volume reads 0, not a division by zero.
   sound_volume(0.);
   EXPECT_EQ(run("assert(A:getVolume() == 0) assert(audio.getVolume() == 0)"), "");
   sound_volume(1.);
   EXPECT_EQ(run("assert(audio.getVolume() == 1)"), "");
   EXPECT_EQ(run("A:setLooping(true) assert(A:isLooping()) A:setPitch(1.5) assert(A:getPitch() == 1.5)"), "");
   EXPECT_EQ(run("A:setPosition(1, 2) local x, y, z = A:getPosition() assert(x == 1 and y == 2 and z == 0)"), "");
   EXPECT_EQ(run("A:setVelocity(3) local x, y = A:getVelocity() assert(x == 3 and y == 0)"), "");
   EXPECT_EQ(run("A:play() A:pause() assert(A:isPaused()) A:stop() assert(A:isStopped())"), "");
   EXPECT_NE(run("audio.play(5)").find("audio expected"), std::string::npos);
   EXPECT_TRUE(lockIsFree());
}

TEST_F(LuaAudioTest, SoundPlayCutsTheSameSound) {
   EXPECT_EQ(run("audio.soundPlay('c_tone')"), "");
   ASSERT_NE(voice_active, nullptr);
   int first = voice_active->id;
   EXPECT_EQ(run("audio.soundPlay('c_tone')"), "");
   ASSERT_NE(voice(first), nullptr);
   EXPECT_EQ(voice(first)->state, VOICE_STOPPED);
   EXPECT_EQ(voice_active->state, VOICE_PLAYING);
   // At a place, with a velocity.
   EXPECT_EQ(run("audio.soundPlay('a_mono8', vec2.new(50, 60), vec2.new(1, 2))"), "");
   EXPECT_FLOAT_EQ(voice_active->pos[0], 50.f);
   EXPECT_FLOAT_EQ(voice_active->vel[1], 2.f);
   EXPECT_NE(run("audio.soundPlay('a_mono8', 5)").find("vec2 expected"), std::string::npos);
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(run("audio.soundPlay('missing')"), "");
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("Sound 'missing' not found"), std::string::npos);
}

TEST_F(LuaAudioTest, WithoutEfxBothFormsReturnTrue) {
   sound_exit();
   conf.al_efx = 0;
   ASSERT_EQ(init(), 0);
   ASSERT_EQ(al_info.efx, 0);
   EXPECT_EQ(run("assert(audio.setEffect('hall', {type='reverb'}) == true)"), "");
   EXPECT_EQ(run("A = audio.new('snd/sounds/c_tone.ogg') assert(A:setEffect('hall') == true)"), "");
}

// Clones of A, each playing in a loop, into the Lua table objs until the device
// has no source left (OpenAL Soft's own setting, less what the engine's pool
// and the music hold), then `extra` more: `live` counts those that play.
static std::string fillSources(int extra) {
   return "A = audio.new('snd/sounds/c_tone.ogg') objs = {} live = 0 "
          "while true do "
          "  local o = A:clone() o:setLooping(true) o:play() objs[#objs + 1] = o "
          "  if o:isStopped() then break end "
          "  live = live + 1 "
          "  if live > 100000 then error('the device gave more than 100000 sources') end "
          "end "
          "for i = 1, " +
          std::to_string(extra) + " do local o = A:clone() o:play() objs[#objs + 1] = o end";
}

TEST_F(LuaAudioTest, ObjectsPastTheSourceLimitSaySoOnce) {
   ::testing::internal::CaptureStderr();
   std::string ran = run(fillSources(20));
   std::string err = ::testing::internal::GetCapturedStderr();
   ASSERT_EQ(ran, "");
   vlua_getenv(lt->env, "live");
   const int live = (int)lua_tointeger(velkL, -1);
   lua_pop(velkL, 1);
   EXPECT_GT(live, 0);
   const std::string line = "OpenAL has no more sources";
   size_t at = err.find(line);
   EXPECT_NE(at, std::string::npos) << err;
   EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "said more than once:\n" << err;
   // Every object past the limit is silent, and answers as silent objects do.
   EXPECT_EQ(run("for i = live + 1, #objs do local o = objs[i] o:play() "
                 "assert(o:isStopped() and not o:isPaused(), i) o:stop() o:setVolume(0.5) end"),
             "");
   EXPECT_EQ(run("assert(#objs == live + 21)"), "");
   // Collecting them all gives the sources back.
   EXPECT_EQ(run("objs = nil collectgarbage() B = A:clone() B:play() assert(not B:isStopped())"), "");
   EXPECT_EQ(alGetError(), AL_NO_ERROR);
   EXPECT_TRUE(lockIsFree());
}

TEST_F(LuaAudioTest, SilentObjectsAreEachTheirOwn) {
   // Past the source limit every silent clone holds no source and A's buffer:
   // two of them are still two objects.
   ::testing::internal::CaptureStderr();
   std::string ran = run(fillSources(2));
   ::testing::internal::GetCapturedStderr();
   ASSERT_EQ(ran, "");
   EXPECT_EQ(run("S, T = objs[#objs - 1], objs[#objs]"), "");
   LuaAudio* s = global("S");
   LuaAudio* t = global("T");
   ASSERT_TRUE(s != nullptr && t != nullptr);
   EXPECT_EQ(s->source, 0u);
   EXPECT_EQ(t->source, 0u);
   EXPECT_EQ(s->buf, t->buf);
   EXPECT_EQ(run("assert(S ~= T) assert(S == S) assert(S ~= objs[1]) assert(objs[1] ~= S) "
                 "assert(S.__eq(S, S) == true) assert(S.__eq(S, T) == false)"),
             "");
   EXPECT_EQ(run("objs, S, T, A = nil collectgarbage()"), "");

   // With sound off every object is a stand-in without source or buffer.
   sound_exit();
   conf.nosound = 1;
   ASSERT_EQ(init(), 0);
   ASSERT_TRUE(sound_disabled);
   EXPECT_EQ(run("D = audio.new('snd/sounds/c_tone.ogg') E = audio.new('snd/sounds/c_tone.ogg') F = D:clone() "
                 "assert(D ~= E) assert(D ~= F) assert(D == D) assert(D.__eq(D, D) == true)"),
             "");
}
