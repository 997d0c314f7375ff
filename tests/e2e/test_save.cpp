// Saved games on dat/ in the real program: the document and its sections in
// order, the backup rule, the no-save flag, every failure keeping the previous
// save and backup byte for byte, reader tables of hand-changed documents,
// hostile and fuzzed files, the load window, and the round trip of a game with
// a mission of every kind of state into a fresh process of this program.
#include <gtest/gtest.h>

#include <physfs.h>
#include <SDL2/SDL.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "gui_osd.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "land_err.hpp"
#include "load.hpp"
#include "menu.hpp"
#include "mission.hpp"
#include "modal_script.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "ship.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "proc.hpp"
#include "quiet_systems.hpp"
#include "save.hpp"
#include "scratch.hpp"
#include "shiplog.hpp"
#include "space.hpp"
#include "tk/widget/list.hpp"
#include "toolkit.hpp"
#include "vlua_var.hpp"
#include "vtime.hpp"

namespace fs = std::filesystem;

namespace {

// The kill rounds' parent only starts children, each a start-up of its own: when
// they are all this process runs (e2e_test_save_kill), it starts nothing itself.
class SaveEnvironment : public HarnessEnvironment {
 public:
   void SetUp() override {
      const ::testing::UnitTest* u = ::testing::UnitTest::GetInstance();
      bool others = getenv("VELK_SAVE_KILL_DIR") != nullptr;
      for (int i = 0; i < u->total_test_suite_count() && !others; i++) {
         const ::testing::TestSuite* s = u->GetTestSuite(i);
         others = s->test_to_run_count() > 0 && std::string(s->name()) != "SaveKill";
      }
      if (others)
         HarnessEnvironment::SetUp();
   }
};

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new SaveEnvironment());

std::string writeDir(void) {
   return PHYSFS_getWriteDir();
}
std::string savesDir(void) {
   return writeDir() + "/saves";
}
std::string savePath_(void) {
   return savesDir() + "/" + player.name + ".vs";
}
std::string readFile(const std::string& path) {
   std::ifstream f(path, std::ios::binary);
   std::stringstream ss;
   ss << f.rdbuf();
   return ss.str();
}
void writeFile(const std::string& path, const std::string& data) {
   std::ofstream f(path, std::ios::binary);
   f << data;
}
std::string gunzip(const std::string& z) {
   std::string out;
   z_stream zs;
   memset(&zs, 0, sizeof(zs));
   inflateInit2(&zs, 15 + 16);
   zs.next_in = (Bytef*)z.data();
   zs.avail_in = (uInt)z.size();
   char buf[65536];
   int r;
   do {
      zs.next_out = (Bytef*)buf;
      zs.avail_out = sizeof(buf);
      r = inflate(&zs, Z_NO_FLUSH);
      out.append(buf, sizeof(buf) - zs.avail_out);
   } while (r == Z_OK);
   inflateEnd(&zs);
   return out;
}
std::string gzip(const std::string& s) {
   std::string out(compressBound(s.size()) + 64, '\0');
   z_stream zs;
   memset(&zs, 0, sizeof(zs));
   deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
   zs.next_in = (Bytef*)s.data();
   zs.avail_in = (uInt)s.size();
   zs.next_out = (Bytef*)out.data();
   zs.avail_out = (uInt)out.size();
   deflate(&zs, Z_FINISH);
   out.resize(zs.total_out);
   deflateEnd(&zs);
   return out;
}
// The document without the wall-clock fields.
std::string withoutClock(const std::string& s) {
   static const std::regex re("<(last_played|time_played)>[0-9]*</\\1>");
   return std::regex_replace(s, re, "");
}
// Names of the root's children, in order.
std::vector<std::string> sections(const std::string& xml) {
   std::vector<std::string> out;
   xmlDocPtr d = xmlReadMemory(xml.data(), (int)xml.size(), "s", nullptr, XML_PARSE_NONET);
   if (d == nullptr)
      return out;
   for (xmlNodePtr n = xmlDocGetRootElement(d)->children; n != nullptr; n = n->next)
      if (n->type == XML_ELEMENT_NODE)
         out.emplace_back((const char*)n->name);
   xmlFreeDoc(d);
   return out;
}

// The nodes libxml2 builds for a document: elements, texts, comments,
// processing instructions and CDATA sections one each, attributes with their
// value's text two; -1 when it does not parse.
long treeNodes(xmlNodePtr n) {
   long count = 0;
   for (; n != nullptr; n = n->next) {
      count++;
      if (n->type == XML_ELEMENT_NODE) {
         for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next)
            count += 2;
         count += treeNodes(n->children);
      }
   }
   return count;
}
long treeNodes(const std::string& xml) {
   xmlDocPtr d = xmlReadMemory(xml.data(), (int)xml.size(), "n", nullptr, XML_PARSE_NONET);
   if (d == nullptr)
      return -1;
   const long count = treeNodes(d->children);
   xmlFreeDoc(d);
   return count;
}

size_t log_mark = 0;
std::string freshLog(void) {
   std::string all = harness_stderr();
   std::string fresh = all.substr(std::min(log_mark, all.size()));
   log_mark = all.size();
   return fresh;
}

// Dialogues answered by title: "y" or "n" for questions, Return for the rest;
// every title seen is kept.
std::vector<std::string> dialogues;
std::map<std::string, SDL_Keycode> answers;
unsigned int answered = 0;
void answerDialogues(void) {
   dialogues.clear();
   answered = 0;
   modal_frames = 0;
   dialogue_frameHook = modal_frameHook;
   modal_script = [] {
      Window* t = toolkit_getActiveWindow();
      if (t == nullptr || t->id == answered)
         return;
      answered = t->id;
      dialogues.push_back(t->displayname);
      auto a = answers.find(t->displayname);
      SDL_Keycode k = (a != answers.end()) ? a->second : SDLK_RETURN;
      harness_pushKey(k, 1);
      harness_pushKey(k, 0);
   };
}

// A landed player at Lumen Hollow, in the start system.
void landAtLumen(void) {
   ASSERT_TRUE(harness_lua("player.land(planet.get('Lumen Hollow'))"));
   for (int i = 0; i < 5 && !landed; i++)
      harness_step(16);
   ASSERT_TRUE(landed);
}

void startMission(const char* name) {
   unsigned int id = 0;
   ASSERT_GE(mission_start(name, &id), 0) << name;
   ASSERT_NE(mission_getFromID(id), nullptr);
}

// The summary fields the list shows, side by side.
std::string summaryText(const SaveSummary& s) {
   std::ostringstream o;
   o << s.name << "|" << s.player_name << "|" << s.version << "|" << s.data << "|" << s.planet << "|" << s.system
     << "|" << s.has_system << "|" << s.date << "|" << s.credits << "|" << s.ship_name << "|" << s.ship_model;
   return o.str();
}
const SaveSummary* listed(const std::string& path) {
   for (int i = 0; i < array_size(load_getList()); i++)
      if (load_getList()[i].path == path)
         return &load_getList()[i];
   return nullptr;
}

// The new game's prompts answered in turn: each name prompt takes the next
// answer (typed, or pasted from the clipboard when it begins with "paste:"),
// each question the next "y" or "n" (Escape once none is left); messages are
// closed with Return. Every window's title is kept in `prompts`.
std::vector<std::string> prompt_answers;
std::vector<std::string> prompts;
unsigned int prompt_window = 0;
int prompt_stage = 0, prompt_frames = 0;
void promptHook(void) {
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr)
      return;
   if (++prompt_frames > 2000) {
      ADD_FAILURE() << "the prompts were never answered";
      quit = 1;
      return;
   }
   if (t->id != prompt_window) {
      prompt_window = t->id;
      prompt_stage = 0;
      prompts.push_back(t->displayname);
   }
   if (prompt_stage == 2)
      return;
   const bool asks = (t->name == "dlgInput" || t->name == "dlgYesNo");
   if (asks && prompt_answers.empty()) {
      harness_pushKey(SDLK_ESCAPE, 1);
      harness_pushKey(SDLK_ESCAPE, 0);
      prompt_stage = 2;
      return;
   }
   const std::string a = asks ? prompt_answers.front() : "";
   if (t->name == "dlgInput" && prompt_stage == 0) {
      // The text first; Return in a later frame, after a paste's text events.
      if (a.rfind("paste:", 0) == 0) {
         SDL_SetClipboardText(a.c_str() + 6);
         harness_pushKey(SDLK_v, 1, KMOD_LCTRL);
         harness_pushKey(SDLK_v, 0, KMOD_LCTRL);
      } else
         for (size_t at = 0; at < a.size(); at += 16)
            harness_pushText(a.substr(at, 16).c_str());
      prompt_stage = 1;
      return;
   }
   SDL_Keycode k = (t->name == "dlgYesNo") ? (a == "y" ? SDLK_y : SDLK_n) : SDLK_RETURN;
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
   prompt_stage = 2;
   if (asks)
      prompt_answers.erase(prompt_answers.begin());
}
bool newGamePrompted(const std::vector<std::string>& answers) {
   harness_closeMenus();
   prompt_answers = answers;
   prompts.clear();
   prompt_window = 0;
   prompt_frames = 0;
   void (*before)(void) = dialogue_frameHook;
   dialogue_frameHook = promptHook;
   player_new();
   dialogue_frameHook = before;
   return player.p != nullptr;
}

class Save : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/save", nullptr, 1), 0);
      mission_parseFile("missions/save_fixture.lua");
      mission_parseFile("missions/save_other.lua");
      mission_parseFile("missions/save_big.lua");
      ASSERT_GE(mission_getID("Save Fixture"), 0);
   }
   void SetUp() override {
      conf.save_compress = 0;
      save_fsHook = nullptr;
      save_failSection = nullptr;
      answerDialogues();
      answers.clear();
      ASSERT_TRUE(harness_newGame("Saver"));
      fs::remove_all(savesDir());
      save_loaded = 0;
      ASSERT_NO_FATAL_FAILURE(landAtLumen());
      freshLog();
   }
   void TearDown() override {
      save_fsHook = nullptr;
      save_failSection = nullptr;
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      conf.save_compress = 0;
      load_maxDocument = default_maxDocument;
      load_maxNodes = default_maxNodes;
   }
   const size_t default_maxDocument = load_maxDocument;
   const size_t default_maxNodes = load_maxNodes;
   std::string savePath(void) { return savesDir() + "/Saver.vs"; }
   // Two saves of two states: the save and its backup as they are then.
   void saveWithBackup(std::string* save, std::string* backup) {
      ASSERT_EQ(save_all(), 0);
      player.p->credits += 5;
      ASSERT_EQ(save_all(), 0);
      *save = readFile(savePath());
      *backup = readFile(savePath() + ".backup");
      ASSERT_FALSE(backup->empty());
   }
};

} // namespace

TEST_F(Save, DocumentSectionsAndCompression) {
   ASSERT_EQ(save_all(), 0);
   std::string doc = readFile(savePath());
   std::vector<std::string> order = {"version",  "last_played", "diffs",   "player", "missions_done",
                                     "events_done", "escorts",  "metadata", "mission_cargo", "missions",
                                     "events",   "news",        "vars",    "factions", "hooks",
                                     "space",    "shiplog"};
   EXPECT_EQ(sections(doc), order);
   EXPECT_NE(doc.find("<player_name>Saver</player_name>"), std::string::npos);
   EXPECT_NE(doc.find("<annotation>Saver</annotation>"), std::string::npos);
   EXPECT_FALSE(fs::exists(savePath() + ".tmp"));
   // The start mission is in, with its objective list.
   EXPECT_NE(doc.find("data=\"Lantern Intro\""), std::string::npos);
   EXPECT_NE(doc.find("<osd title="), std::string::npos);

   // Compressed: gzip data of the same document, and the list still reads it.
   conf.save_compress = 1;
   ASSERT_EQ(save_all(), 0);
   std::string z = readFile(savePath());
   ASSERT_GE(z.size(), 2u);
   EXPECT_EQ((unsigned char)z[0], 0x1f);
   EXPECT_EQ((unsigned char)z[1], 0x8b);
   EXPECT_EQ(withoutClock(gunzip(z)), withoutClock(doc));
   load_refresh();
   ASSERT_GE(array_size(load_getList()), 1);
   EXPECT_EQ(load_getList()[0].path, "saves/Saver.vs");
   EXPECT_EQ(load_getList()[0].planet, "Lumen Hollow");
   const std::string log = freshLog();
   EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
}

TEST_F(Save, EmptyVarsAndTheNoSaveFlag) {
   var_cleanup();
   ASSERT_EQ(save_all(), 0);
   EXPECT_NE(readFile(savePath()).find("<vars/>"), std::string::npos);
   fs::remove(savePath());
   player_setFlag(PF_NO_SAVE);
   EXPECT_EQ(save_all(), 0);
   player_rmFlag(PF_NO_SAVE);
   EXPECT_FALSE(fs::exists(savePath()));
}

// The first save after a load keeps the old backup; the next refreshes it.
TEST_F(Save, BackupAcrossALoadAndTwoSaves) {
   ASSERT_EQ(save_all(), 0);
   EXPECT_FALSE(fs::exists(savePath() + ".backup"));
   const std::string first = readFile(savePath());
   player.p->credits += 111;
   ASSERT_EQ(save_all(), 0);
   EXPECT_EQ(readFile(savePath() + ".backup"), first);
   const std::string second = readFile(savePath());

   ASSERT_EQ(load_gameInternal("saves/Saver.vs", "0.12.0"), 0);
   EXPECT_EQ(save_loaded, 1);
   player.p->credits += 222;
   ASSERT_EQ(save_all(), 0);
   EXPECT_EQ(readFile(savePath() + ".backup"), first);
   const std::string third = readFile(savePath());
   ASSERT_EQ(save_all(), 0);
   EXPECT_EQ(readFile(savePath() + ".backup"), third);
   EXPECT_NE(second, third);
}

// Every failure keeps the previous save and backup byte for byte, leaves no
// temporary file, returns -1 and the program goes on.
TEST_F(Save, FailuresKeepThePreviousSaveAndBackup) {
   std::string save, backup;
   ASSERT_NO_FATAL_FAILURE(saveWithBackup(&save, &backup));

   static std::string fail_op;
   static int fail_errno;
   save_fsHook = [](const char* op, const char*) { return fail_op == op ? fail_errno : 0; };
   struct Case {
      const char* section; // injected writer failure, or none
      const char* op;      // file-system step that fails, or ""
      int err;
   } cases[] = {
      {"diffs", "", 0},    {"player", "", 0},  {"missions", "", 0}, {"events", "", 0},
      {"news", "", 0},     {"vars", "", 0},    {"factions", "", 0}, {"hooks", "", 0},
      {"space", "", 0},    {"shiplog", "", 0}, {nullptr, "mkdir", EROFS},
      {nullptr, "open", EROFS}, {nullptr, "write", ENOSPC}, {nullptr, "fsync", EIO},
      {nullptr, "backup", ENOSPC}, {nullptr, "rename", EXDEV},
   };
   for (const Case& c : cases) {
      save_failSection = c.section;
      fail_op = c.op;
      fail_errno = c.err;
      player.p->credits += 1;
      EXPECT_EQ(save_all(), -1) << (c.section ? c.section : c.op);
      EXPECT_EQ(readFile(savePath()), save) << (c.section ? c.section : c.op);
      EXPECT_EQ(readFile(savePath() + ".backup"), backup) << (c.section ? c.section : c.op);
      EXPECT_FALSE(fs::exists(savePath() + ".tmp"));
      EXPECT_FALSE(fs::exists(savePath() + ".backup.tmp"));
      EXPECT_NE(freshLog().find("Warning"), std::string::npos);
   }
   save_failSection = nullptr;
   fail_op.clear();

   // A real full disk: a temporary file that cannot be made (a folder in its place).
   fs::create_directory(savePath() + ".tmp");
   EXPECT_EQ(save_all(), -1);
   EXPECT_EQ(readFile(savePath()), save);
   fs::remove(savePath() + ".tmp");

   // At take-off the player is told, and flies on.
   fail_op = "write";
   fail_errno = ENOSPC;
   takeoff(0);
   save_fsHook = nullptr;
   EXPECT_FALSE(landed);
   ASSERT_EQ(dialogues.size(), 1u);
   EXPECT_EQ(readFile(savePath()), save);
   harness_step(16);
   EXPECT_NE(player.p, nullptr);
}

// A game the reader would refuse, by its size once inflated or by its count of
// nodes, is not written: save_all fails, the previous save and backup stay
// byte for byte, take-off tells the player, and no snapshot is made. Before,
// such a save was written as a success, refused by every reader, and the next
// save made it the backup too.
TEST_F(Save, AGameTheReaderWouldRefuseIsNotWritten) {
   std::string save, backup;
   ASSERT_NO_FATAL_FAILURE(saveWithBackup(&save, &backup));
   const long nodes = treeNodes(save);
   ASSERT_GT(nodes, 100);

   struct Case {
      const char* bound;
      int compress;
      const char* script; // what makes the game too large for the lowered bound
      const char* says;
   } cases[] = {
      {"size", 0, "var.push('journal', string.rep('a', 2 * 1024 * 1024))", "is larger than 1048576 bytes"},
      {"size", 1, "var.push('journal', string.rep('a', 2 * 1024 * 1024))", "is larger than 1048576 bytes"},
      {"nodes", 0, "for i = 1, 1000 do var.push('n' .. i, i) end", "holds more than"},
      {"nodes", 1, "for i = 1, 1000 do var.push('n' .. i, i) end", "holds more than"},
   };
   for (const Case& c : cases) {
      const std::string what = std::string(c.bound) + (c.compress ? " gzip" : " plain");
      conf.save_compress = c.compress;
      load_maxDocument = std::string(c.bound) == "size" ? (size_t)1 << 20 : default_maxDocument;
      load_maxNodes = std::string(c.bound) == "nodes" ? (size_t)nodes + 500 : default_maxNodes;
      ASSERT_TRUE(harness_lua(c.script)) << what;
      EXPECT_EQ(save_all(), -1) << what;
      EXPECT_TRUE(readFile(savePath()) == save) << what;
      EXPECT_TRUE(readFile(savePath() + ".backup") == backup) << what;
      EXPECT_FALSE(fs::exists(savePath() + ".tmp")) << what;
      std::string log = freshLog();
      EXPECT_NE(log.find("Saved game 'saves/Saver.vs' " + std::string(c.says)), std::string::npos) << what << log;
      EXPECT_NE(log.find("The saved game would not read back; keeping the previous one."), std::string::npos) << what;

      // Nor as a snapshot.
      dialogues.clear();
      EXPECT_EQ(save_snapshot("big"), -1) << what;
      EXPECT_FALSE(fs::exists(savesDir() + "/Saver-big.vs.snapshot")) << what;
      EXPECT_EQ(dialogues.size(), 1u) << what;

      // Take-off tells the player, and the game flies on.
      dialogues.clear();
      takeoff(0);
      EXPECT_FALSE(landed) << what;
      EXPECT_EQ(dialogues.size(), 1u) << what;
      EXPECT_TRUE(readFile(savePath()) == save) << what;
      ASSERT_NO_FATAL_FAILURE(landAtLumen());
      var_cleanup();
   }
   // Back within the bounds, the game saves again.
   load_maxDocument = default_maxDocument;
   load_maxNodes = default_maxNodes;
   EXPECT_EQ(save_all(), 0);
   EXPECT_TRUE(readFile(savePath() + ".backup") == save);
}

// The backup is the last save that reads back: a save file no reader opens
// (damaged, or written too large by an earlier version) is replaced by the new
// save without taking the backup's place.
TEST_F(Save, AnUnreadableSaveNeverBecomesTheBackup) {
   std::string good, backup;
   ASSERT_NO_FATAL_FAILURE(saveWithBackup(&good, &backup));
   struct Case {
      const char* name;
      std::string data;
   } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"too large", gzip(withoutClock(good) + std::string((size_t)70 << 20, ' '))},
   };
   for (const Case& c : cases) {
      writeFile(savePath(), c.data);
      player.p->credits += 1;
      ASSERT_EQ(save_all(), 0) << c.name;
      EXPECT_TRUE(readFile(savePath() + ".backup") == backup) << c.name;
      EXPECT_NE(freshLog().find("would not read back: the backup"), std::string::npos) << c.name;
      xmlDocPtr d = load_xml_parsePhysFS("saves/Saver.vs");
      EXPECT_NE(d, nullptr) << c.name;
      xmlFreeDoc(d);
   }
   // A save that reads back becomes the backup as before.
   const std::string now = readFile(savePath());
   ASSERT_EQ(save_all(), 0);
   EXPECT_TRUE(readFile(savePath() + ".backup") == now);
}

// A save parses its own document once, to check it reads back. The file it
// turns into the backup is parsed too only when the game does not know its
// bytes: a file this process wrote or loaded is not checked again, a file
// changed since (even to the same size) or a rule of the reader changed since
// is, and a file that does not read back never becomes the backup. Plain and
// compressed.
TEST_F(Save, ASaveChecksOnlyWhatTheGameDoesNotKnow) {
   // The file's text edited in place, written back in the save's own form.
   auto edit = [](std::string (*change)(const std::string&)) {
      const std::string stored = readFile(savesDir() + "/Saver.vs");
      const bool z = stored.size() >= 2 && (unsigned char)stored[0] == 0x1f;
      const std::string text = change(z ? gunzip(stored) : stored);
      writeFile(savesDir() + "/Saver.vs", z ? gzip(text) : text);
   };
   struct Case {
      const char* name;
      std::function<void()> between; // after two saves, before the one counted
      int parses;                     // by the save counted
      bool backed_up;                 // the file before it became the backup
   } cases[] = {
      {"written by this game", [] { player.p->credits += 1; }, 1, true},
      {"loaded", [] { ASSERT_EQ(load_gameInternal("saves/Saver.vs", "0.12.0"), 0); }, 1, false},
      {"loaded, then saved",
       [] {
          ASSERT_EQ(load_gameInternal("saves/Saver.vs", "0.12.0"), 0);
          player.p->credits += 1;
          ASSERT_EQ(save_all(), 0);
       },
       1, true},
      {"edited outside, loaded, then a save that failed writing",
       [&] {
          edit([](const std::string& t) { return t + "\n"; });
          ASSERT_EQ(load_gameInternal("saves/Saver.vs", "0.12.0"), 0);
          save_fsHook = [](const char* op, const char*) { return strcmp(op, "write") == 0 ? ENOSPC : 0; };
          EXPECT_EQ(save_all(), -1);
          save_fsHook = nullptr;
       },
       1, true},
      {"a save that failed renaming",
       [] {
          save_fsHook = [](const char* op, const char*) { return strcmp(op, "rename") == 0 ? EXDEV : 0; };
          player.p->credits += 1;
          EXPECT_EQ(save_all(), -1);
          save_fsHook = nullptr;
       },
       1, true},
      {"edited outside, reads back",
       [&] { edit([](const std::string& t) { return t + "\n"; }); }, 2, true},
      {"edited outside to the same size, reads back",
       [&] {
          edit([](const std::string& t) {
             std::string e = t;
             const size_t at = e.find("<last_played>") + strlen("<last_played>");
             e[at] = e[at] == '1' ? '2' : '1';
             return e;
          });
       },
       2, true},
      {"truncated outside", [&] { edit([](const std::string& t) { return t.substr(0, t.size() / 2); }); }, 2, false},
      {"broken outside at the same size",
       [&] {
          edit([](const std::string& t) {
             std::string e = t;
             e[e.rfind('>')] = ' ';
             return e;
          });
       },
       2, false},
      {"the reader's bound lowered below the file",
       [] {
          ASSERT_TRUE(harness_lua("for i = 1, 100 do var.push('many' .. i, i) end"));
          ASSERT_EQ(save_all(), 0);
          ASSERT_TRUE(harness_lua("for i = 1, 100 do var.pop('many' .. i) end"));
          std::string stored = readFile(savesDir() + "/Saver.vs");
          if ((unsigned char)stored[0] == 0x1f)
             stored = gunzip(stored);
          load_maxNodes = (size_t)treeNodes(stored) - 1;
       },
       2, false},
   };
   for (int compress = 0; compress < 2; compress++) {
      for (const Case& c : cases) {
         const std::string what = std::string(c.name) + (compress ? ", gzip" : ", plain");
         conf.save_compress = compress;
         load_maxNodes = default_maxNodes;
         save_loaded = 0;
         fs::remove_all(savesDir());
         std::string save, backup;
         ASSERT_NO_FATAL_FAILURE(saveWithBackup(&save, &backup)) << what;
         ASSERT_NO_FATAL_FAILURE(c.between()) << what;
         const std::string before = readFile(savePath());
         const std::string backup_before = readFile(savePath() + ".backup");
         const int parses = load_parseSaveCalls;
         player.p->credits += 1;
         EXPECT_EQ(save_all(), 0) << what;
         EXPECT_EQ(load_parseSaveCalls - parses, c.parses) << what;
         EXPECT_TRUE(readFile(savePath() + ".backup") == (c.backed_up ? before : backup_before)) << what;
         xmlDocPtr d = load_xml_parsePhysFS("saves/Saver.vs");
         EXPECT_NE(d, nullptr) << what;
         xmlFreeDoc(d);
      }
      // Every path that writes goes through the same check: take-off, and a
      // snapshot (which makes no backup) parses only its own document.
      load_maxNodes = default_maxNodes;
      ASSERT_EQ(save_all(), 0);
      int parses = load_parseSaveCalls;
      takeoff(0);
      EXPECT_EQ(load_parseSaveCalls - parses, 1) << "take-off";
      ASSERT_NO_FATAL_FAILURE(landAtLumen());
      parses = load_parseSaveCalls;
      ASSERT_EQ(save_snapshot("counted"), 0);
      EXPECT_EQ(load_parseSaveCalls - parses, 1) << "snapshot";
      fs::remove(savesDir() + "/Saver-counted.vs.snapshot");
   }
   freshLog();
}

// The node bound counts what the parser builds: a real saved game with exactly
// as many nodes as the bound allows is listed and opens, one more is refused by
// the list and the loader alike, plain or compressed.
TEST_F(Save, NodeBoundCountsWhatTheParserBuilds) {
   ASSERT_TRUE(harness_lua("var.push('a&b', 'x < y') var.push('empty', '')"));
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());
   const long nodes = treeNodes(doc);
   ASSERT_GT(nodes, 100);
   fs::remove(savePath());
   writeFile(savesDir() + "/n.vs", doc);
   writeFile(savesDir() + "/z.vs", gzip(doc));
   struct Case {
      long bound;
      bool opens;
   } cases[] = {{nodes, true}, {nodes - 1, false}};
   for (const Case& c : cases) {
      load_maxNodes = (size_t)c.bound;
      freshLog();
      load_refresh();
      const std::string log = freshLog();
      for (const char* path : {"saves/n.vs", "saves/z.vs"}) {
         EXPECT_EQ(listed(path) != nullptr, c.opens) << path << " " << c.bound;
         EXPECT_EQ(log.find(std::string("Saved game '") + path + "' holds more than") != std::string::npos, !c.opens)
            << path << " " << c.bound;
         xmlDocPtr d = load_xml_parsePhysFS(path);
         EXPECT_EQ(d != nullptr, c.opens) << path << " " << c.bound;
         xmlFreeDoc(d);
      }
   }
}

// The node bound stays far above what play makes: a large game saves, stays
// under a tenth of the bound, and loads whole.
TEST_F(Save, ALargeGameStaysFarInsideTheNodeBound) {
   ASSERT_NO_FATAL_FAILURE(startMission("Save Big"));
   auto hooks = [] {
      int n = 0;
      for (const Hook* h = hook_list; h != nullptr; h = h->next)
         n += !h->is_delete && h->stack == "land";
      return n;
   };
   ASSERT_GE(hooks(), 1500);
   const int ships = array_size(player_stack);
   ASSERT_GE(ships, 20);
   const int vars = var_count();
   ASSERT_GE(vars, 200);
   ASSERT_EQ(save_all(), 0);
   const long nodes = treeNodes(readFile(savePath()));
   EXPECT_LT(nodes * 10, (long)load_maxNodes) << nodes;
   const int before = hooks();
   ASSERT_EQ(load_gameInternal("saves/Saver.vs", "0.12.0"), 0);
   EXPECT_EQ(hooks(), before);
   EXPECT_EQ(array_size(player_stack), ships);
   EXPECT_EQ(var_count(), vars);
}

TEST_F(Save, SnapshotNameAnnotationAndOverwriteQuestion) {
   player.name = "Kestrel";
   ASSERT_EQ(save_snapshot("Before the raid"), 0);
   const std::string path = savesDir() + "/Kestrel-Before the raid.vs.snapshot";
   std::string doc = readFile(path);
   EXPECT_NE(doc.find("<annotation>Before the raid (Kestrel)</annotation>"), std::string::npos);
   EXPECT_NE(doc.find("<player_name>Kestrel</player_name>"), std::string::npos);
   EXPECT_EQ(dialogues, (std::vector<std::string>{"Save Snapshot"}));
   // Declined overwrite: the file stays.
   answers["Save Snapshot"] = SDLK_n;
   player.p->credits += 9;
   dialogues.clear();
   ASSERT_EQ(save_snapshot("Before the raid"), 0);
   EXPECT_EQ(readFile(path), doc);
   // Listed as a snapshot: its name is the annotation.
   load_refresh();
   ASSERT_EQ(array_size(load_getList()), 1);
   EXPECT_EQ(load_getList()[0].name, "Before the raid (Kestrel)");
   EXPECT_EQ(load_getList()[0].player_name, "Kestrel");
   player.name = "Saver";
}

namespace {

// The current game's document with one section replaced (the whole element,
// found by its name), written as saves/<file> and loaded.
std::string replaceSection(const std::string& doc, const char* name, const std::string& with) {
   std::regex re(std::string("<") + name + "(/>|>[\\s\\S]*?</" + name + ">)");
   if (!std::regex_search(doc, re))
      return doc;
   return std::regex_replace(doc, re, with, std::regex_constants::format_first_only);
}
int loadText(const std::string& file, const std::string& doc, const char* version = "0.12.0") {
   writeFile(savesDir() + "/" + file, doc);
   return load_gameInternal(("saves/" + file).c_str(), version);
}

} // namespace

TEST_F(Save, ReaderVersionRefit) {
   // A mounted outfit: the refit moves it to the store (a default goes back in).
   const Outfit* mounted = nullptr;
   for (int i = 0; i < array_size(player.p->outfits) && mounted == nullptr; i++)
      if (player.p->outfits[i]->outfit != nullptr)
         mounted = player.p->outfits[i]->outfit;
   ASSERT_NE(mounted, nullptr);
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());
   struct Case {
      const char* version;
      int refit;
   } cases[] = {{"0.14.0", 1}, {"0.12.3", 0}, {"0.11.0", 0}, {"1.0.0", 1}};
   for (const Case& c : cases) {
      ASSERT_EQ(loadText("v.vs", doc, c.version), 0) << c.version;
      EXPECT_EQ(player_outfitOwned(mounted) > 0, c.refit == 1) << c.version;
      EXPECT_EQ(player.loaded_version, c.version);
      EXPECT_EQ(freshLog().find("Sanitizing ships") != std::string::npos, c.refit == 1) << c.version;
   }
}

TEST_F(Save, ReaderSectionTables) {
   ASSERT_TRUE(harness_lua("var.push('kept', 3)"));
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());

   // No "vars": the store is emptied, not left as it was.
   ASSERT_EQ(loadText("a.vs", replaceSection(doc, "vars", "")), 0);
   EXPECT_EQ(var_count(), 0);
   ASSERT_EQ(loadText("a.vs", doc), 0);
   EXPECT_EQ(var_count(), 1);

   // The old "known" form: the system's name as the element's text.
   ASSERT_EQ(loadText("b.vs", replaceSection(doc, "space", "<space><known> Sefari </known><known>Nowhere</known></space>")), 0);
   EXPECT_TRUE(sys_isKnown(system_get("Sefari")));
   EXPECT_FALSE(sys_isKnown(system_get("Tessaly")));

   // Missions: a missing definition leaves its slot to the next; markers without
   // id follow the largest so far; a "marker" to an unknown system is skipped;
   // objective lists hold the "msg" elements present, at most "nitems".
   const std::string missions =
      "<missions>"
      "<mission data=\"Gone Mission\" id=\"50\"><title>gone</title></mission>"
      "<mission data=\"Save Other\" id=\"51\"><title>Other A</title><reward>Paid well</reward><markers>"
      "<marker id=\"2\" type=\"1\">Sefari</marker><marker id=\"5\" type=\"1\">Tessaly</marker>"
      "<marker type=\"3\">Sefari</marker><marker id=\"9\" type=\"2\">Nowhere</marker></markers>"
      "<osd title=\"T\" nitems=\"2\" active=\"1\"><msg>a</msg><msg>b</msg><msg>c</msg></osd></mission>"
      "<mission data=\"Save Other\" id=\"52\"><title>Other B</title><reward></reward>"
      "<osd title=\"U\" nitems=\"3\"><msg>only</msg></osd></mission>"
      "<mission data=\"Save Other\" id=\"52\"><title>Same id</title></mission>"
      "</missions>";
   ASSERT_EQ(loadText("c.vs", replaceSection(doc, "missions", missions)), 0);
   const Mission* a = player_missions[0];
   const Mission* b = player_missions[1];
   ASSERT_NE(a->data, nullptr);
   EXPECT_EQ(a->id, 51u);
   EXPECT_EQ(a->reward, "Paid well");
   ASSERT_EQ(array_size(a->markers), 3);
   EXPECT_EQ(a->markers[2].id, 6);
   EXPECT_EQ(a->markers[2].type, SYSMARKER_PLOT);
   ASSERT_NE(osd_getItems(a->osd), nullptr);
   EXPECT_EQ(*osd_getItems(a->osd), (std::vector<std::string>{"a", "b"}));
   EXPECT_EQ(osd_getActive(a->osd), 1);
   ASSERT_NE(b->data, nullptr);
   EXPECT_EQ(b->id, 52u);
   EXPECT_EQ(b->reward, "");
   EXPECT_EQ(*osd_getItems(b->osd), (std::vector<std::string>{"only"}));
   EXPECT_EQ(player_missions[2]->data, nullptr);
   std::string log = freshLog();
   EXPECT_NE(log.find("Mission 'Gone Mission' from saved game not found in game - ignoring."), std::string::npos);
   EXPECT_NE(log.find("System Marker to 'Nowhere' does not exist"), std::string::npos);
   EXPECT_NE(log.find("Inconsistency with 'nitems' in save file."), std::string::npos);
}

// Files that are not saved games leave the game as it was and tell the player;
// hostile ones load what makes sense and never crash.
TEST_F(Save, HostileSaves) {
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());
   const double credits = (double)player.p->credits;

   std::string deep = "<velk_save>";
   for (int i = 0; i < 3000; i++)
      deep += "<a>";
   std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE velk_save [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaa\">";
   for (int i = 0; i < 12; i++)
      laughs += "<!ENTITY " + std::string(1, (char)('b' + i)) + " \"" + std::string(8, '&') + "\">";
   laughs = std::regex_replace(laughs, std::regex("&{8}"), "&a;&a;&a;&a;&a;&a;&a;&a;");
   laughs += "]><velk_save><player name=\"x\">&m;</player></velk_save>";
   std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE velk_save SYSTEM \"http://localhost:1/x.dtd\"><velk_save/>";
   std::string bomb = gzip("<velk_save>" + std::string((size_t)80 << 20, ' ') + "</velk_save>");
   // Valid XML of one more node than a saved game may hold: a few megabytes of
   // empty elements, a few kilobytes once compressed.
   std::string elements = "<velk_save>";
   for (size_t i = 0; i < load_maxNodes; i++)
      elements += "<a/>";
   elements += "</velk_save>";
   struct Case {
      const char* name;
      std::string data;
   } refused[] = {
      {"deep", deep}, {"laughs", laughs}, {"external", external}, {"bomb", bomb},
      {"truncated", doc.substr(0, doc.size() / 2)}, {"empty", ""}, {"binary", std::string("\x1f\x8b\x08\x00junk", 8)},
      {"elements", elements}, {"elementsgz", gzip(elements)},
   };
   for (const Case& c : refused) {
      dialogues.clear();
      EXPECT_EQ(loadText(std::string("h-") + c.name + ".vs", c.data), -1) << c.name;
      ASSERT_NE(player.p, nullptr) << c.name;
      EXPECT_EQ((double)player.p->credits, credits) << c.name;
      EXPECT_TRUE(landed) << c.name;
      EXPECT_EQ(dialogues.size(), 1u) << c.name;
   }
   // The list leaves every one of them out, the bombs quickly.
   load_refresh();
   for (const Case& c : refused)
      EXPECT_EQ(listed(std::string("saves/h-") + c.name + ".vs"), nullptr) << c.name;
   EXPECT_NE(freshLog().find("Saved game 'saves/h-elementsgz.vs' holds more than"), std::string::npos);

   std::string nested;
   for (int i = 0; i < 200; i++)
      nested += "<data type=\"table\" name=\"t\">";
   for (int i = 0; i < 200; i++)
      nested += "</data>";
   const std::string missions =
      "<missions><mission data=\"Save Other\" id=\"99999999999\"/>"
      "<mission data=\"Save Other\" id=\"7\"><markers><marker id=\"-2147483648\" type=\"99999\">Sefari</marker>"
      "<marker type=\"-7\">Sefari</marker><marker id=\"2147483647\">Sefari</marker><marker/></markers>"
      "<cargos><cargo>-1</cargo><cargo>junk</cargo></cargos>"
      "<osd nitems=\"2147483647\" active=\"99\"><msg>one</msg></osd><osd nitems=\"-5\"/>"
      "<claims><sys>Nowhere</sys><str/></claims>"
      "<lua><data type=\"string_base64\" name=\"b\">!!!not base64!!!</data>"
      "<data type=\"table\"/><data name=\"x\"/><data type=\"nothing\" name=\"y\">1</data>" +
      nested + "</lua></mission>" + std::string(20 * 1, ' ') +
      "<mission data=\"Save Other\" id=\"8\"/><mission data=\"Save Other\" id=\"9\"/>"
      "<mission data=\"Save Other\" id=\"10\"/><mission data=\"Save Other\" id=\"11\"/>"
      "<mission data=\"Save Other\" id=\"12\"/><mission data=\"Save Other\" id=\"13\"/>"
      "<mission data=\"Save Other\" id=\"14\"/><mission data=\"Save Other\" id=\"15\"/>"
      "<mission data=\"Save Other\" id=\"16\"/><mission data=\"Save Other\" id=\"17\"/>"
      "<mission data=\"Save Other\" id=\"18\"/><mission data=\"Save Other\" id=\"19\"/>"
      "<mission data=\"Save Other\" id=\"20\"/></missions>";
   const std::string hooks =
      "<hooks><hook type=\"misn\"><parent>7</parent><func>gone</func><id>4294967295</id><stack>land</stack></hook>"
      "<hook type=\"weird\"><parent>-1</parent><id>x</id></hook><hook/>"
      "<hook type=\"event\"><parent>123</parent><func>f</func><id>5</id><stack>date</stack>"
      "<resolution>-9</resolution></hook></hooks>";
   std::string crafted = replaceSection(replaceSection(doc, "missions", missions), "hooks", hooks);
   crafted = replaceSection(crafted, "mission_cargo",
                            "<mission_cargo><cargo/><cargo name=\"Phantom\"/><cargo name=\"Real\" "
                            "description=\"d\"/></mission_cargo>");
   ASSERT_EQ(loadText("h.vs", crafted), 0);
   int filled = 0;
   for (const Mission* m : player_missions)
      filled += (m->data != nullptr);
   EXPECT_EQ(filled, MISSION_MAX);
   harness_step(16);
   harness_step(16);
   EXPECT_NE(player.p, nullptr);
}

// Random damage to a real saved game: nothing the reader meets crashes it.
TEST_F(Save, FuzzedSavesNeverCrash) {
   ASSERT_TRUE(harness_lua("var.push('fuzz', 'x')"));
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());
   std::mt19937 rng(47);
   int loads = 0;
   for (int round = 0; round < 200; round++) {
      std::string m = doc;
      std::uniform_int_distribution<size_t> at(0, m.size() - 1);
      int kind = round % 5;
      if (kind == 0)
         for (int k = 0; k < 8; k++)
            m[at(rng)] = (char)(rng() & 0xff);
      else if (kind == 1)
         m.resize(at(rng));
      else if (kind == 2) {
         size_t a = at(rng), b = at(rng);
         m.insert(std::min(a, b), m.substr(std::min(a, b), std::min<size_t>(std::max(a, b) - std::min(a, b), 4000)));
      } else if (kind == 3) {
         // Change one number or name-like token.
         size_t p = at(rng);
         m.replace(p, std::min<size_t>(6, m.size() - p), std::to_string((int)rng()));
      } else {
         // Markup where it may or may not belong.
         static const char* const bits[] = {"]]>", "--", "<?", "<?xml ?>", "?>", "<!--", "-->", "<![CDATA[", "\"",
                                            "=", "<", "&", "&#0;", " a=\"1\"", " a=\"1\" a=\"2\"", "\"b=\"1\"",
                                            ":", "<1/>", "<a:b/>", "/>", ">", "\xc3", "\x01"};
         m.insert(at(rng), bits[rng() % (sizeof(bits) / sizeof(bits[0]))]);
      }
      writeFile(savesDir() + "/f.vs", m);
      xmlDocPtr d = load_xml_parsePhysFS("saves/f.vs");
      const bool opens = (d != nullptr);
      xmlFreeDoc(d);
      // The list shows exactly what the loader opens.
      load_refresh();
      EXPECT_EQ(listed("saves/f.vs") != nullptr, opens) << round;
      if (!opens)
         continue;
      // Full loads for the first ones that parse: they are what costs.
      if (loads < 30) {
         loads++;
         const double credits = (double)player.p->credits;
         const std::string name = player.name;
         if (load_gameInternal("saves/f.vs", "0.12.0") < 0) {
            // Refused: the game goes on as it was, as with the hostile files.
            ASSERT_NE(player.p, nullptr) << round;
            EXPECT_EQ((double)player.p->credits, credits) << round;
            EXPECT_EQ(player.name, name) << round;
            EXPECT_TRUE(landed) << round;
         } else if (player.p == nullptr) {
            ASSERT_NO_FATAL_FAILURE(SetUp());
         }
      }
   }
   load_refresh();
   EXPECT_GT(loads, 5);
   freshLog();
}

namespace {

void setTime(const std::string& path, time_t t) {
   struct utimbuf ut = {t, t};
   utime(path.c_str(), &ut);
}
std::vector<std::string> listRows(void) {
   std::vector<std::string> rows;
   unsigned int wid = window_get("wdwLoadGameMenu");
   Widget* w = (wid != 0) ? lst_getWgt(wid, "lstSaves") : nullptr;
   if (w == nullptr)
      return rows;
   const WidgetListData* d = &w->dat.lst;
   for (int i = 0; i < d->noptions; i++)
      rows.emplace_back(d->options[i]);
   return rows;
}

} // namespace

TEST_F(Save, LoadWindowListQuestionsAndDelete) {
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());
   fs::remove(savePath());
   auto named = [&](const char* name, const char* pilot = nullptr) {
      return std::regex_replace(std::regex_replace(doc, std::regex("<player_name>Saver</player_name>"),
                                                   std::string("<player_name>") + (pilot ? pilot : name) +
                                                      "</player_name>"),
                                std::regex("<annotation>Saver</annotation>"),
                                std::string("<annotation>") + name + "</annotation>");
   };
   const std::string d = savesDir() + "/";
   writeFile(d + "Kestrel.vs", named("Kestrel"));
   writeFile(d + "Kestrel.vs.backup", named("Kestrel"));
   writeFile(d + "Kestrels.vs", named("Kestrels"));
   writeFile(d + "x.vs.tmp", named("Temporary"));
   writeFile(d + ".vs", named("Nameless"));
   writeFile(d + "broken.vs", "<velk_save><player>");
   writeFile(d + "Wren-Calm.vs.snapshot", named("Calm (Wren)", "Wren"));
   setTime(d + "Kestrel.vs", 1000);
   setTime(d + "Kestrel.vs.backup", 1300);
   setTime(d + "Kestrels.vs", 1200);
   setTime(d + "Wren-Calm.vs.snapshot", 900);

   load_loadGameMenu();
   EXPECT_EQ(listRows(), (std::vector<std::string>{"Kestrels", "Kestrel", "Kestrel #r(Backup)#0", "Calm (Wren)"}));
   EXPECT_NE(freshLog().find("Unable to parse save path 'saves/broken.vs'."), std::string::npos);
   harness_frame(16);
   harness_screenshot("save_load_window.png");

   // A snapshot asks first; declined, nothing is loaded.
   unsigned int wid = window_get("wdwLoadGameMenu");
   toolkit_setListPos(wid, "lstSaves", 3);
   answers["Load Snapshot"] = SDLK_n;
   dialogues.clear();
   load_menu_load(wid, "btnLoad");
   EXPECT_EQ(dialogues, (std::vector<std::string>{"Load Snapshot"}));
   EXPECT_EQ(player.name, "Saver");

   // A save of a newer minor version asks too.
   writeFile(d + "Kestrels.vs", std::regex_replace(named("Kestrels"), std::regex("<velk>[^<]*</velk>"),
                                                   "<velk>0.14.0</velk>"));
   setTime(d + "Kestrels.vs", 1200);
   load_menu_close(wid, nullptr);
   load_loadGameMenu();
   wid = window_get("wdwLoadGameMenu");
   answers["Save game version mismatch"] = SDLK_n;
   dialogues.clear();
   load_menu_load(wid, "btnLoad");
   EXPECT_EQ(dialogues, (std::vector<std::string>{"Save game version mismatch"}));

   // Delete everything listed: the window comes back with "None", which neither
   // loads nor deletes.
   answers["Permanently Delete?"] = SDLK_y;
   for (int i = 0; i < 4; i++) {
      wid = window_get("wdwLoadGameMenu");
      ASSERT_NE(wid, 0u);
      load_menu_delete(wid, "btnDelete");
   }
   EXPECT_EQ(listRows(), (std::vector<std::string>{"None"}));
   dialogues.clear();
   wid = window_get("wdwLoadGameMenu");
   load_menu_delete(wid, "btnDelete");
   load_menu_load(wid, "btnLoad");
   EXPECT_TRUE(dialogues.empty());
   load_menu_close(wid, nullptr);
   EXPECT_FALSE(menu_open & MENU_LOAD);

   // A pilot named "None" loads like anyone else.
   writeFile(d + "None.vs", named("None"));
   load_loadGameMenu();
   EXPECT_EQ(listRows(), (std::vector<std::string>{"None"}));
   wid = window_get("wdwLoadGameMenu");
   load_menu_load(wid, "btnLoad");
   EXPECT_FALSE(window_exists("wdwLoadGameMenu"));
   EXPECT_EQ(player.name, "Saver"); // the player section keeps its own name
   EXPECT_TRUE(landed);
   EXPECT_EQ(save_loaded, 1);
}


// The list shows a file exactly when the loader opens it: both go through one
// way of opening a saved game. Comments, CDATA, references, CR LF line ends and
// gzip give the fields of the plain save; every kind of file a first pass could
// take for XML and the parser refuses stays out of both; so does what only a
// crafted file holds (attributes by the hundred thousand on one element, whose
// full parse took half a minute, long names, namespace prefixes), quickly.
TEST_F(Save, ListReadsCraftedSaves) {
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());
   load_refresh();
   ASSERT_NE(listed("saves/Saver.vs"), nullptr);
   const SaveSummary& plain = *listed("saves/Saver.vs");
   EXPECT_EQ(plain.name, "Saver");
   EXPECT_EQ(plain.version, "0.12.0");
   EXPECT_EQ(plain.planet, "Lumen Hollow");
   EXPECT_EQ(plain.credits, (uint64_t)player.p->credits);
   EXPECT_EQ(plain.ship_name, player.p->name);
   EXPECT_EQ(plain.ship_model, player.p->ship->name);
   EXPECT_GT(plain.date, 0);
   const std::string want = summaryText(plain);
   fs::remove(savePath());

   auto attrs = [](int n) {
      std::string a;
      for (int i = 0; i < n; i++)
         a += " a" + std::to_string(i) + "=\"v\"";
      return a;
   };
   const std::string many = attrs(100000);
   auto withIn = [](std::string d, const char* from, const std::string& to) {
      size_t at = d.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos)
         d.replace(at, strlen(from), to);
      return d;
   };
   auto with = [&](const char* from, const std::string& to) { return withIn(doc, from, to); };
   const char* decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
   ASSERT_EQ(doc.rfind(decl, 0), 0u);
   const std::string crlf = std::regex_replace(doc, std::regex("\n"), "\r\n");
   const std::string big((size_t)10 << 20, 'x');
   struct Case {
      const char* file;
      std::string data;
      bool listed;
   } cases[] = {
      {"gzip.vs", gzip(doc), true},
      {"marked.vs", with("<annotation>Saver<", "<annotation>Sa<!-- a -->v<![CDATA[e]]>&#114;<?pi x?><"), true},
      {"crlf.vs", crlf, true},
      {"attrs32.vs", with("<player name=", "<player" + attrs(31) + " name="), true},
      {"prefix.vs", with("<credits>", "<p:x xmlns:p=\"u\"/><credits>"), false},
      {"xmlns.vs", with("<credits>", "<x xmlns=\"u\"/><credits>"), false},
      {"attrs33.vs", with("<player name=", "<player" + attrs(32) + " name="), false},
      {"root.vs", with("<velk_save>", "<velk_save" + many + ">"), false},
      {"player.vs", with("<player name=", "<player" + many + " name="), false},
      {"version.vs", with("<version>", "<version" + many + ">"), false},
      {"ship.vs", with("<ship name=", "<ship" + many + " name="), false},
      {"gzipmany.vs", gzip(with("<velk_save>", "<velk_save" + many + ">")), false},
      {"longname.vs", with("<credits>", "<" + std::string(60000, 'n') + "/><credits>"), false},
      // Refused by the first pass alone: the parser takes names up to 50,000
      // bytes, and any byte of a Latin-1 document.
      {"name64.vs", with("<credits>", "<" + std::string(64, 'n') + " " + std::string(64, 'a') + "=\"v\"/><credits>"), true},
      {"name65.vs", with("<credits>", "<" + std::string(65, 'n') + "/><credits>"), false},
      {"attrname65.vs", with("<credits>", "<x " + std::string(65, 'a') + "=\"v\"/><credits>"), false},
      {"latin1.vs",
       withIn(with(decl, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), "<annotation>Saver<", "<annotation>Sa\xffver<"),
       false},
      {"mismatch.vs", with("</player>", "</playr>"), false},
      {"entity.vs", with("<annotation>Saver<", "<annotation>Saver&nbsp;<"), false},
      {"after.vs", doc + "junk", false},
      {"second.vs", doc + "<velk_save/>", false},
      {"utf8.vs", with("<annotation>Saver<", "<annotation>Sa\xffver<"), false},
      {"comment.vs", with("<player ", "<!-- <player "), false},
      {"lt.vs", with("<player name=\"", "<player name=\"<"), false},
      // What a pass that only cuts markup takes for XML, and the parser does not.
      {"cdataend.vs", with("<annotation>Saver<", "<annotation>Sa]]>ver<"), false},
      {"cdataendgz.vs", gzip(with("<annotation>Saver<", "<annotation>Sa]]>ver<")), false},
      {"duplicate.vs", with("<player name=", "<player a=\"1\" a=\"2\" name="), false},
      {"noblank.vs", with("<player name=\"Saver\"", "<player name=\"Saver\"b=\"1\""), false},
      {"digitname.vs", with("<credits>", "<1x/><credits>"), false},
      {"quotename.vs", with("<credits>", "<a\"b/><credits>"), false},
      {"digitattr.vs", with("<credits>", "<x 1a=\"v\"/><credits>"), false},
      {"hyphens.vs", with("<player ", "<!-- a -- b --><player "), false},
      {"pinotarget.vs", with("<player ", "<? x?><player "), false},
      {"pixml.vs", with("<player ", "<?xml x?><player "), false},
      {"blankdecl.vs", " " + doc, false},
      {"encoding.vs", with(decl, "<?xml version=\"1.0\" encoding=\"no-such\"?>"), false},
      {"utf16.vs", with(decl, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), false},
      {"version2.vs", with(decl, "<?xml version=\"2.0\" encoding=\"UTF-8\"?>"), false},
      {"standalone.vs", with(decl, "<?xml version=\"1.0\" standalone=\"maybe\"?>"), false},
      {"seconddecl.vs", with(decl, std::string(decl) + decl), false},
      // Past the parser's own size limits.
      {"bigcomment.vs", with("<player ", "<!--" + big + "--><player "), false},
      {"bigcdata.vs", with("<annotation>Saver<", "<annotation><![CDATA[" + big + "]]><"), false},
      {"bigattr.vs", with("<player name=", "<player a=\"" + big + "\" name="), false},
   };
   const std::string d = savesDir() + "/";
   for (const Case& c : cases)
      writeFile(d + c.file, c.data);
   freshLog();
   load_refresh();
   const std::string log = freshLog();
   for (const Case& c : cases) {
      const std::string path = std::string("saves/") + c.file;
      const SaveSummary* s = listed(path);
      EXPECT_EQ(s != nullptr, c.listed) << c.file;
      if (s != nullptr) {
         EXPECT_EQ(summaryText(*s), want) << c.file;
      }
      EXPECT_EQ(log.find("Unable to parse save path '" + path + "'.") != std::string::npos, !c.listed) << c.file;
      // The loader agrees, file by file.
      xmlDocPtr x = load_xml_parsePhysFS(path.c_str());
      EXPECT_EQ(x != nullptr, c.listed) << c.file;
      xmlFreeDoc(x);
   }
   freshLog();
}

// A field repeated by the thousand: the list keeps the last value and says so a
// few times, then once how many more; the loader takes the file too.
TEST_F(Save, RepeatedFieldsWarnAFewTimes) {
   ASSERT_EQ(save_all(), 0);
   std::string doc = readFile(savePath());
   std::string credits;
   for (int i = 0; i < 1000; i++)
      credits += "<credits>" + std::to_string(i) + "</credits>";
   const size_t at = doc.find("<credits>");
   ASSERT_NE(at, std::string::npos);
   doc.insert(at, credits);
   writeFile(savePath(), doc);
   freshLog();
   load_refresh();
   const std::string log = freshLog();
   const SaveSummary* s = listed("saves/Saver.vs");
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(s->credits, (uint64_t)player.p->credits);
   const std::regex repeated("Node 'credits' already loaded and being replaced from '[0-9]*' to '[0-9]*'");
   const auto lines = std::distance(std::sregex_iterator(log.begin(), log.end(), repeated), std::sregex_iterator());
   EXPECT_EQ(lines, 3) << log.substr(0, 2000);
   EXPECT_NE(log.find("997 more fields of 'saves/Saver.vs' already loaded and replaced, not shown."),
             std::string::npos)
      << log.substr(0, 2000);
   EXPECT_EQ(load_gameInternal("saves/Saver.vs", "0.12.0"), 0);
   freshLog();
}

// Licences of old saves go through the pack's updater like outfits: a renamed
// one comes back under its new name, once, and the outfitter counts it owned;
// a retired one goes quietly, a name that is no licence with a warning.
TEST_F(Save, OldLicencesLoadUnderTheirNewNames) {
   ASSERT_EQ(save_all(), 0);
   const std::string doc = readFile(savePath());
   const std::string none = "";
   struct Case {
      std::string saved;
      std::string held;
      const char* warning;
   } cases[] = {
      {"<license>Heavy Ordnance License</license>", "Ordnance License", nullptr},
      {"<license>Heavy Weapons License</license>", "Ordnance License", nullptr},
      {"<license>Capital Ship License</license>", "Capital Hull License", nullptr},
      {"<license>Heavy Ordnance License</license><license>Ordnance License</license>"
       "<license>Heavy Weapons License</license>",
       "Ordnance License", nullptr},
      {"<license>Ordnance License</license><license>Heavy Ordnance License</license>", "Ordnance License", nullptr},
      {"<license>Ancient Salvage License</license>", none, nullptr},
      {"<license>Ember Cannon</license>", none, "Licence 'Ember Cannon' in player save not found, dropping it."},
   };
   for (const Case& c : cases) {
      ASSERT_EQ(loadText("l.vs", replaceSection(doc, "licenses", "<licenses>" + c.saved + "</licenses>")), 0)
         << c.saved;
      std::vector<std::string> held(player_licenses, player_licenses + array_size(player_licenses));
      EXPECT_EQ(held, c.held.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.held}) << c.saved;
      if (!c.held.empty()) {
         // What the outfitter shows and checks: owned, and the outfits that
         // need it unlocked.
         EXPECT_EQ(player_outfitOwned(outfit_get(c.held.c_str())), 1) << c.saved;
         EXPECT_TRUE(land_hasLicense(c.held.c_str())) << c.saved;
      }
      const std::string log = freshLog();
      EXPECT_EQ(log.find("Licence '") != std::string::npos, c.warning != nullptr) << c.saved << log;
      if (c.warning != nullptr) {
         EXPECT_NE(log.find(c.warning), std::string::npos) << c.saved;
      }
   }
}

// Two pilots whose names share a long beginning (past what a file name holds)
// get a saved game each: the second is not asked about the first's, and the
// saves at their take-offs leave each other alone.
TEST_F(Save, LongNamesThroughTheNamePromptKeepTheirOwnSaves) {
   const std::string first(41, '.'), second(42, '.');
   ASSERT_TRUE(newGamePrompted({first}));
   ASSERT_NO_FATAL_FAILURE(landAtLumen());
   player.p->credits = 4100;
   takeoff(0);
   ASSERT_NO_FATAL_FAILURE(landAtLumen());
   ASSERT_TRUE(newGamePrompted({second, "n", ""}));
   EXPECT_EQ(prompts, (std::vector<std::string>{"Player Name"}));
   ASSERT_NO_FATAL_FAILURE(landAtLumen());
   for (int credits : {4200, 4201}) {
      player.p->credits = credits;
      takeoff(0);
      ASSERT_NO_FATAL_FAILURE(landAtLumen());
   }
   load_refresh();
   std::map<std::string, std::vector<uint64_t>> by_pilot;
   for (int i = 0; i < array_size(load_getList()); i++)
      by_pilot[load_getList()[i].player_name].push_back(load_getList()[i].credits);
   EXPECT_EQ(by_pilot[first], (std::vector<uint64_t>{4100}));
   EXPECT_EQ(by_pilot[second], (std::vector<uint64_t>{4201, 4200}));
}

// A pasted control byte in the pilot's name is refused at the prompt with a
// message, and the name written next is the one saved.
TEST_F(Save, NamePromptRefusesAPastedControlByte) {
   ASSERT_TRUE(newGamePrompted({"paste:Ace\x07Pilot", "Ace Pilot"}));
   ASSERT_EQ(prompts.size(), 3u);
   EXPECT_EQ(prompts[0], "Player Name");
   EXPECT_NE(prompts[1], "Player Name");
   EXPECT_EQ(prompts[2], "Player Name");
   EXPECT_EQ(player.name, "Ace Pilot");
   ASSERT_NO_FATAL_FAILURE(landAtLumen());
   EXPECT_EQ(save_all(), 0);
   EXPECT_TRUE(fs::exists(savesDir() + "/Ace Pilot.vs"));
}

// Pilot "a-b" with snapshot "c" and pilot "a" with snapshot "b-c": two files,
// and the second is not asked about the first's snapshot.
TEST_F(Save, SnapshotsOfTwoPilotsNeverShareAFile) {
   player.name = "a-b";
   ASSERT_EQ(save_snapshot("c"), 0);
   player.name = "a";
   dialogues.clear();
   ASSERT_EQ(save_snapshot("b-c"), 0);
   EXPECT_EQ(dialogues, (std::vector<std::string>{"Save Snapshot"})); // "saved", no question
   load_refresh();
   std::vector<std::string> names;
   for (int i = 0; i < array_size(load_getList()); i++)
      names.push_back(load_getList()[i].name);
   std::sort(names.begin(), names.end());
   EXPECT_EQ(names, (std::vector<std::string>{"b-c (a)", "c (a-b)"}));
   player.name = "Saver";
}

// A save removes the temporary files a killed save of this pilot left (a link
// among them goes, never what it points to); other files stay.
TEST_F(Save, StaleTemporaryFilesOfThePilotGo) {
   ASSERT_EQ(save_all(), 0);
   const std::string d = savesDir() + "/";
   const std::string outside = writeDir() + "/outside.txt";
   writeFile(outside, "not a save");
   fs::create_symlink(outside, d + "Saver.vs.tmp");
   writeFile(d + "Saver.vs.backup.tmp", "half a backup");
   const std::vector<std::string> others = {"Other.vs.tmp", "Saverx.vs.tmp", "Saver.vs.tmp.keep", "Saver.vs.backup.tmpx"};
   for (const std::string& o : others)
      writeFile(d + o, "other");
   // After a load no backup is made: the stale backup copy goes all the same.
   ASSERT_EQ(load_gameInternal("saves/Saver.vs", "0.12.0"), 0);
   ASSERT_EQ(save_all(), 0);
   EXPECT_EQ(readFile(outside), "not a save");
   EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(savePath())));
   EXPECT_FALSE(fs::exists(fs::symlink_status(d + "Saver.vs.tmp")));
   EXPECT_FALSE(fs::exists(d + "Saver.vs.backup.tmp"));
   for (const std::string& o : others)
      EXPECT_EQ(readFile(d + o), "other") << o;
   fs::remove(outside);
}

namespace {

void mountFixtures(void) {
   if (mission_getID("Save Fixture") >= 0)
      return;
   ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/save", nullptr, 1), 0);
   mission_parseFile("missions/save_fixture.lua");
   mission_parseFile("missions/save_other.lua");
   ASSERT_GE(mission_getID("Save Fixture"), 0);
}

std::string selfExe(void) {
   char self[PATH_MAX];
   ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
   self[n > 0 ? n : 0] = '\0';
   return self;
}

const Mission* missionNamed(const char* name) {
   for (const Mission* m : player_missions)
      if (m->data != nullptr && m->data->name == name)
         return m;
   return nullptr;
}

std::string luaResult(const std::string& code) {
   std::string r;
   EXPECT_TRUE(harness_lua(code, &r)) << code << ": " << r;
   return r;
}

} // namespace

// A game with a mission of every kind of state (cargo of its own commodity,
// markers, objective list, claim, Lua data, hooks), variables, standings, known
// space, a universe modification and ship logs is saved at take-off; a fresh
// process of this program loads it from its load window and saves it again: the
// same document but for the wall clock, plain and compressed. The child then
// flies on and the missions' hooks still fire.
TEST(SaveFresh, RoundTripInAFreshProcess) {
   QuietSystems quiet;
   ASSERT_NO_FATAL_FAILURE(mountFixtures());
   ASSERT_TRUE(harness_newGame("Voyager"));
   ASSERT_NO_FATAL_FAILURE(landAtLumen());
   ASSERT_NO_FATAL_FAILURE(startMission("Save Fixture"));
   ASSERT_TRUE(harness_lua("var.push('rt_num', 1.5) var.push('rt_str', 'text') var.push('rt_bool', true)"));
   ASSERT_TRUE(harness_lua("faction.get('Reavers'):setPlayerStanding(-3.25)"));
   ASSERT_TRUE(harness_lua("diff.apply('Vesper Relay')"));
   ASSERT_TRUE(harness_lua("shiplog.create('rt', 'Round Trip', false, 4) shiplog.append('rt', 'line one')"));
   ASSERT_TRUE(harness_lua("news.add('Guild', 'Saved headline', 'Kept \\1across a load.')"));
   vtime_inc(5000);
   ASSERT_TRUE(harness_lua("shiplog.append('rt', 'line two') shiplog.create('', 'Other', false)"));
   ASSERT_NE(missionNamed("Lantern Intro"), nullptr);

   static ScratchDir dir("save-fresh");
   for (int compress = 0; compress < 2; compress++) {
      conf.save_compress = compress;
      fs::remove_all(savesDir());
      if (compress == 0) {
         // The autosave at take-off; the game goes back to the planet after.
         takeoff(0);
         ASSERT_FALSE(landed);
         ASSERT_NO_FATAL_FAILURE(landAtLumen());
      } else
         ASSERT_EQ(save_all(), 0);
      const std::string first = (dir / "first.vs").string(), again = (dir / "again.vs").string();
      fs::copy_file(savePath_(), first, fs::copy_options::overwrite_existing);
      ScratchDir home("save-fresh-child");
      const std::string exe = selfExe();
      ProcRun child = proc_start(home.str(),
                                 {"--gtest_also_run_disabled_tests", "--gtest_filter=SaveFresh.DISABLED_ReadingSide"},
                                 {"VELK_SAVE_READ=" + first, "VELK_SAVE_WRITE=" + again,
                                  "VELK_SAVE_COMPRESS=" + std::to_string(compress)},
                                 exe.c_str());
      ASSERT_EQ(proc_wait(child, 300), 0) << proc_stdout(child) << proc_stderr(child);
      ASSERT_NE(proc_stdout(child).find("[       OK ] SaveFresh.DISABLED_ReadingSide"), std::string::npos)
         << proc_stdout(child);
      std::string a = readFile(first), b = readFile(again);
      if (compress) {
         ASSERT_EQ((unsigned char)b[0], 0x1f);
         a = gunzip(a);
         b = gunzip(b);
      }
      ASSERT_FALSE(b.empty());
      EXPECT_EQ(withoutClock(a), withoutClock(b));
      EXPECT_NE(a.find("<cargo name=\"Sealed Crates\" description=\"Crates the fixture carries.\"/>"),
                std::string::npos);
      EXPECT_NE(a.find("<title>Fixture title</title>"), std::string::npos);
      EXPECT_NE(a.find("temp=\"1\""), std::string::npos);
      EXPECT_NE(a.find("<diff>Vesper Relay</diff>"), std::string::npos);
      EXPECT_NE(a.find("s=\"lantern_line\""), std::string::npos);
      // The start event runs with its hook, and the news keep their article.
      EXPECT_NE(a.find("<event name=\"Reach Newswire\""), std::string::npos);
      EXPECT_NE(a.find("<hook type=\"event\">"), std::string::npos);
      EXPECT_NE(a.find("title=\"Saved headline\""), std::string::npos);
   }
   conf.save_compress = 0;
}

// The child's half: loads from its load window, checks, saves, flies on. Runs
// only as the child of RoundTripInAFreshProcess.
TEST(SaveFresh, DISABLED_ReadingSide) {
   const char* in = getenv("VELK_SAVE_READ");
   const char* out = getenv("VELK_SAVE_WRITE");
   ASSERT_TRUE(in != nullptr && out != nullptr);
   QuietSystems quiet;
   ASSERT_NO_FATAL_FAILURE(mountFixtures());
   conf.save_compress = atoi(getenv("VELK_SAVE_COMPRESS"));
   fs::create_directories(savesDir());
   fs::copy_file(in, savesDir() + "/Voyager.vs");
   ASSERT_TRUE(menu_open & MENU_MAIN);
   load_loadGameMenu();
   unsigned int wid = window_get("wdwLoadGameMenu");
   ASSERT_NE(wid, 0u);
   load_menu_load(wid, "btnLoad");
   ASSERT_TRUE(landed);
   EXPECT_FALSE(menu_open & MENU_MAIN);
   EXPECT_EQ(player.name, "Voyager");
   EXPECT_EQ(land_planet, planet_get("Lumen Hollow"));

   const Mission* m = missionNamed("Save Fixture");
   ASSERT_NE(m, nullptr);
   EXPECT_EQ(m->title, "Fixture title");
   EXPECT_EQ(m->reward, "A fine reward");
   ASSERT_EQ(array_size(m->markers), 2);
   ASSERT_EQ(array_size(m->cargo), 1);
   ASSERT_NE(osd_getItems(m->osd), nullptr);
   EXPECT_EQ(osd_getItems(m->osd)->size(), 3u);
   EXPECT_EQ(osd_getActive(m->osd), 1);
   ASSERT_NE(m->claims, nullptr);
   const Commodity* crates = commodity_getW("Sealed Crates");
   ASSERT_NE(crates, nullptr);
   int held = 0;
   for (int i = 0; i < array_size(player.p->commodities); i++)
      if (player.p->commodities[i].commodity == crates)
         held += player.p->commodities[i].quantity;
   EXPECT_EQ(held, 3);
   EXPECT_EQ(luaResult("return var.peek('rt_num')"), "1.5");
   EXPECT_EQ(luaResult("return faction.get('Reavers'):playerStanding()"), "-3.25");
   EXPECT_TRUE(sys_isKnown(system_get("Tessaly")));
   ASSERT_EQ(shiplog_slotCount(), 3);
   EXPECT_EQ(shiplog_slot(1)->name, "Round Trip");
   EXPECT_EQ(shiplog_slot(1)->max, 4);
   EXPECT_EQ(shiplog_lines(shiplog_slot(1)->id).size(), 2u);
   EXPECT_EQ(shiplog_slot(0)->idstr, "lantern_line");

   ASSERT_EQ(save_all(), 0);
   fs::copy_file(savesDir() + "/Voyager.vs", out, fs::copy_options::overwrite_existing);

   // Flying on: the start mission finishes on entering Sefari, the fixture's
   // landing hook runs at Tarrow Yard.
   takeoff(0);
   ASSERT_TRUE(harness_lua("player.teleport('Sefari')"));
   for (int i = 0; i < 5; i++)
      harness_step(16);
   EXPECT_EQ(luaResult("return var.peek('lantern_intro_done')"), "true");
   EXPECT_EQ(shiplog_lines(shiplog_slot(0)->id).size(), 2u);
   ASSERT_TRUE(harness_lua("player.land(planet.get('Tarrow Yard'))"));
   for (int i = 0; i < 5 && !landed; i++)
      harness_step(16);
   EXPECT_EQ(luaResult("return var.peek('save_fixture_landed')"), "Tarrow Yard");
}

namespace {

// Appends one line to the kill test's progress file, unbuffered: it must be
// there even when the process dies the next instant.
void killNote(const std::string& dir, const std::string& line) {
   std::string l = line + "\n";
   FILE* f = fopen((dir + "/progress.txt").c_str(), "a");
   if (f == nullptr)
      return;
   fwrite(l.data(), 1, l.size(), f);
   fflush(f);
   fsync(fileno(f));
   fclose(f);
}

std::vector<std::string> killLines(const std::string& dir) {
   std::vector<std::string> out;
   std::istringstream in(readFile(dir + "/progress.txt"));
   for (std::string l; std::getline(in, l);)
      out.push_back(l);
   return out;
}

} // namespace

// The real program killed with SIGKILL at many points while it writes its saved
// game (slowed down so that the kills land inside the writer): each next start
// lists the save and loads either the game before or the one being written.
// Each round is a start-up of its own: the sanitized build, several times
// slower, runs fewer of them (the rule checked is the same).
TEST(SaveKill, KillDuringSaveLeavesALoadableGame) {
   static ScratchDir shared("save-kill");
   const std::string dir = shared.str();
   std::mt19937 rng(11);
#if defined(__SANITIZE_ADDRESS__)
   const int rounds = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
   const int rounds = 3;
#else
   const int rounds = 6;
#endif
#else
   const int rounds = 6;
#endif
   const std::string exe = selfExe();
   for (int round = 0; round <= rounds; round++) {
      ScratchDir home("save-kill-child");
      ProcRun child = proc_start(home.str(), {"--gtest_also_run_disabled_tests", "--gtest_filter=SaveKill.DISABLED_Side"},
                                 {"VELK_SAVE_KILL_DIR=" + dir, "VELK_SAVE_KILL_LAST=" + std::to_string(round == rounds)},
                                 exe.c_str());
      if (round == rounds) {
         ASSERT_EQ(proc_wait(child, 300), 0) << proc_stderr(child);
         ASSERT_NE(proc_stdout(child).find("[       OK ] SaveKill.DISABLED_Side"), std::string::npos)
            << proc_stdout(child);
         break;
      }
      // Wait for the child to have finished one save of this round, then kill it
      // at a random moment of the saves that follow: on a busy machine the first
      // save can outlast the random delay, and a round killed before any save
      // leaves nothing for the next start to load.
      const std::string ready = "READY " + std::to_string(round);
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      bool seen = false;
      while (!seen && std::chrono::steady_clock::now() < until) {
         bool writing = false;
         for (const std::string& l : killLines(dir)) {
            writing |= (l == ready);
            seen |= writing && l.rfind("SAVED ", 0) == 0;
         }
         if (!seen)
            usleep(20000);
      }
      ASSERT_TRUE(seen) << "the child never finished a save\n" << proc_stderr(child);
      usleep(std::uniform_int_distribution<int>(30000, 400000)(rng));
      proc_signal(child, SIGKILL);
      proc_wait(child, 60);
      // What the kill left on the child's disk is what the next start finds.
      std::string saves, scratch;
      for (const std::string& l : killLines(dir)) {
         if (l.rfind("SAVES ", 0) == 0)
            saves = l.substr(6);
         else if (l.rfind("SCRATCH ", 0) == 0)
            scratch = l.substr(8);
      }
      ASSERT_FALSE(saves.empty());
      fs::remove_all(dir + "/saves");
      fs::create_directories(dir + "/saves");
      for (const auto& e : fs::directory_iterator(saves))
         fs::copy_file(e.path(), dir + "/saves/" + e.path().filename().string());
      // A killed process cannot remove its own scratch folder.
      if (!scratch.empty())
         fs::remove_all(scratch);
   }
   // Every start after the first loaded a game that was saved, or the one being
   // written when the kill came; at least one kill came while a save was being
   // written (between its "WRITING" note and its "SAVED"), or the rounds proved
   // nothing about the writer.
   std::vector<std::string> lines = killLines(dir);
   long long last_saved = -1;
   int loads = 0, inside = 0;
   bool writing = false;
   for (const std::string& l : lines) {
      long long v;
      if (sscanf(l.c_str(), "SAVED %lld", &v) == 1) {
         last_saved = v;
         writing = false;
      } else if (sscanf(l.c_str(), "WRITING %lld", &v) == 1)
         writing = true;
      else if (sscanf(l.c_str(), "LOADED %lld", &v) == 1) {
         loads++;
         EXPECT_TRUE(v == last_saved || v == last_saved + 1) << v << " after " << last_saved;
         last_saved = v;
      } else if (l.rfind("SAVES", 0) == 0) {
         inside += writing;
         writing = false;
      } else
         EXPECT_TRUE(l.rfind("READY", 0) == 0 || l.rfind("SCRATCH", 0) == 0) << l;
   }
   EXPECT_EQ(loads, rounds);
   EXPECT_GE(inside, 1);
}

// The child's half: runs only as the child of KillDuringSaveLeavesALoadableGame.
TEST(SaveKill, DISABLED_Side) {
   const char* d = getenv("VELK_SAVE_KILL_DIR");
   ASSERT_NE(d, nullptr);
   const std::string dir = d;
   QuietSystems quiet;
   // The saves the last run left, as the kill left them, come in first.
   fs::create_directories(savesDir());
   if (fs::exists(dir + "/saves"))
      for (const auto& e : fs::directory_iterator(dir + "/saves"))
         fs::copy_file(e.path(), savesDir() + "/" + e.path().filename().string());
   killNote(dir, "SAVES " + savesDir());
   killNote(dir, "SCRATCH " + harness_dir());
   int round = 0;
   for (const std::string& l : killLines(dir))
      round += (l.rfind("READY", 0) == 0);
   if (fs::exists(savesDir() + "/Voyager.vs")) {
      load_refresh();
      ASSERT_GE(array_size(load_getList()), 1);
      EXPECT_EQ(load_getList()[0].path, "saves/Voyager.vs");
      harness_closeMenus();
      ASSERT_EQ(load_gameInternal("saves/Voyager.vs", "0.12.0"), 0);
      ASSERT_TRUE(landed);
      killNote(dir, "LOADED " + std::to_string((long long)player.p->credits));
   } else {
      ASSERT_TRUE(harness_newGame("Voyager"));
      ASSERT_NO_FATAL_FAILURE(landAtLumen());
   }
   if (atoi(getenv("VELK_SAVE_KILL_LAST")) == 1)
      return;
   save_slowWrite = 300;
   killNote(dir, "READY " + std::to_string(round));
   for (int i = 0; i < 100000; i++) {
      player.p->credits += 1;
      killNote(dir, "WRITING " + std::to_string((long long)player.p->credits));
      if (save_all() == 0)
         killNote(dir, "SAVED " + std::to_string((long long)player.p->credits));
   }
}
