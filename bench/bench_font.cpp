// Cost of wrapping text into lines (the line iterator every wrapped print and
// every text-height measure runs), per character, for texts of 1, 10 and 100 KB:
// the time per character must stay flat as the text grows. Fonts need a GL
// context, so this runs in a hidden window (under Xvfb without a display).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <glad/gl.h>
#include <physfs.h>

#include <string>

#include "font.hpp"
#include "rng.hpp"

namespace {

// Opens a hidden window with a GL 3.1 core context, the source tree's data pack
// and the default font, once; false when there is no display to open it on.
bool bench_fontOpen(void) {
   static int state = 0;  // 0 untried, 1 open, -1 failed
   if (state != 0)
      return state > 0;
   state = -1;
   if (SDL_Init(SDL_INIT_VIDEO) != 0)
      return false;
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
   SDL_Window* win = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
   if (win == nullptr || SDL_GL_CreateContext(win) == nullptr ||
       gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0)
      return false;
   if (!PHYSFS_init(nullptr) || !PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1))
      return false;
   if (gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0) != 0)
      return false;
   state = 1;
   return true;
}

// About n bytes of prose: words of varied length, punctuation, a colour escape
// now and then, accented letters, a few Hangul syllables (a fallback face), and
// a paragraph break every dozen sentences. The same text for the same n.
std::string bench_text(size_t n) {
   static const char* const words[] = {
      "the", "convoy", "drifted", "past", "a", "derelict", "station,", "its", "beacons", "long",
      "silent;", "pilots", "called", "it", "#rcold#0", "harbour", "and", "kept", "their", "distance.",
      "réacteur", "über", "자유", "항로", "of", "salvage", "crews", "who", "never", "came",
      "back", "from", "the", "outer", "belt", "(nobody", "asked", "why)", "—", "only",
   };
   const int nwords = sizeof(words) / sizeof(words[0]);
   rng_seed(7);
   std::string s;
   s.reserve(n + 16);
   int sentence = 0;
   while (s.size() < n) {
      s += words[rng_int(0, nwords - 1)];
      if (rng_int(0, 9) == 0) {
         s += ". ";
         if (++sentence % 12 == 0)
            s += "\n";
      } else {
         s += ' ';
      }
   }
   s.resize(n);
   // The cut may have split a character: drop the bytes of a partial one.
   while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
      s.pop_back();
   if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0xC0)
      s.pop_back();
   return s;
}

void BM_WrapText(benchmark::State& state) {
   if (!bench_fontOpen()) {
      state.SkipWithError("no display for the GL context (run under Xvfb)");
      return;
   }
   const std::string text = bench_text(static_cast<size_t>(state.range(0)));
   const int width = 400;
   benchmark::DoNotOptimize(gl_printHeightRaw(&gl_defFont, width, text.c_str()));  // glyphs cached
   for (auto _ : state)
      benchmark::DoNotOptimize(gl_printHeightRaw(&gl_defFont, width, text.c_str()));
   state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
   double chars = 0.;
   for (char c : text)
      chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
   state.counters["per_char"] = benchmark::Counter(chars,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_WrapText)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);

// The bar's news ticker: 8 KB of articles as the news text lays them out (a
// title line, a date line with the article, a blank line) broken at the
// ticker's width, as every news.add while landed does.
void BM_WrapNews(benchmark::State& state) {
   if (!bench_fontOpen()) {
      state.SkipWithError("no display for the GL context (run under Xvfb)");
      return;
   }
   std::string text;
   for (int i = 0; text.size() < 8000; i++)
      text += " Bulletin " + std::to_string(i) + " \nUHC 603:1234.5678: The harbour master reports that the "
              "convoy bound for the outer belt was delayed by a drifting wreck; pilots are asked to keep "
              "their distance.#0\n\n";
   text.resize(8000);
   benchmark::DoNotOptimize(gl_printHeightRaw(&gl_defFont, 436, text.c_str()));  // glyphs cached
   for (auto _ : state)
      benchmark::DoNotOptimize(gl_printHeightRaw(&gl_defFont, 436, text.c_str()));
}
BENCHMARK(BM_WrapNews)->Unit(benchmark::kMicrosecond);

}  // namespace
