// Saved games. The whole document is built in memory first; only a complete
// document reaches the disk, through "<file>.tmp", fsync, the backup copy and a
// rename over the save, then a sync of the folder. A failure anywhere drops the
// document and the temporary file and returns -1: the game always goes on.
#include "save.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <physfs.h>
#include <zlib.h>

#include "buildinfo.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "event.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "load.hpp"
#include "log.hpp"
#include "md5.hpp"
#include "mission_save.hpp"
#include "news.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "shiplog.hpp"
#include "space.hpp"
#include "start.hpp"
#include "unidiff.hpp"
#include "velk.hpp"
#include "vlua_var.hpp"
#include "vxml.hpp"

int save_loaded = 0;
int save_allCalls = 0;
int save_reloadCalls = 0;
int (*save_fsHook)(const char* op, const char* path) = nullptr;
const char* save_failSection = nullptr;
int save_slowWrite = 0;

/*
 * File names.
 */

std::string str2filename(const char* name, size_t max, int* cut, const char* extra) {
   if (cut != nullptr)
      *cut = 0;
   if (name == nullptr)
      return "";
   // One unit per byte: the byte itself or its escape, so that a cut never
   // splits an escape.
   std::vector<std::string> units;
   std::string full;
   // Bytes are read unsigned: each byte of a UTF-8 letter is one three-character
   // escape ("!c3"), not a sign-extended nine ("!ffffffc3") that filled the cap
   // after a few letters and gave two pilots one save.
   for (const char* c = name; *c != '\0'; c++) {
      unsigned char b = (unsigned char)*c;
      char unit[16];
      if (b < 0x20 || b > 0x7E || strchr("!\"*./:<>?\\|", b) != nullptr ||
          (extra != nullptr && strchr(extra, b) != nullptr))
         snprintf(unit, sizeof(unit), "!%02x", (unsigned int)b);
      else {
         unit[0] = (char)b;
         unit[1] = '\0';
      }
      units.emplace_back(unit);
      full += unit;
   }
   std::string low = full;
   for (char& c : low)
      c = (char)tolower((unsigned char)c);
   static const char* reserved[] = {"con", "prn", "aux", "nul", "com", "lpt"};
   int res = 0;
   for (const char* r : reserved)
      if (low.find(r) != std::string::npos)
         res = 1;
   const size_t marker = res ? 2 : 0;
   if (full.empty())
      return "";
   if (full.size() + marker <= max)
      return res ? full + "!X" : full;
   // Too long: the beginning, cut at a whole escape, then "!~" and the MD5 of the
   // whole name. Two names that share their beginning still get two files, and
   // no shorter name's form can look like this (an escape is "!" and two hex
   // digits, the device marker "!X").
   if (cut != nullptr)
      *cut = 1;
   uint8_t digest[16];
   md5_state_t md5;
   md5_init(&md5);
   md5_append(&md5, (const uint8_t*)name, (int)strlen(name));
   md5_finish(&md5, digest);
   std::string tail = "!~";
   for (uint8_t d : digest) {
      char hex[3];
      snprintf(hex, sizeof(hex), "%02x", (unsigned int)d);
      tail += hex;
   }
   if (max < tail.size() + marker)
      return "";
   const size_t room = max - tail.size() - marker;
   std::string out;
   for (const std::string& u : units) {
      if (out.size() + u.size() > room)
         break;
      out += u;
   }
   out += tail;
   if (res)
      out += "!X";
   return out;
}

std::string save_path(const char* player_name) {
   std::string fn = str2filename(player_name, SAVE_NAME_MAX);
   if (fn.empty())
      return "";
   return "saves/" + fn + ".vs";
}

std::string save_snapshotFile(const char* player_name, const char* snapshot_name) {
   // "-" is escaped in the pilot's part only: the first "-" of the file name is
   // always the one between the two names, so pilot "a-b" with snapshot "c" and
   // pilot "a" with snapshot "b-c" get two files. Names without "-" keep the
   // form they always had.
   const std::string pfn = str2filename(player_name, SAVE_NAME_MAX, nullptr, "-");
   const std::string sfn = str2filename(snapshot_name, SAVE_SNAPSHOT_NAME_MAX);
   if (pfn.empty() || sfn.empty())
      return "";
   return pfn + "-" + sfn + ".vs.snapshot";
}

/*
 * The document.
 */

typedef int (*SaveSectionFn)(xmlTextWriterPtr writer);

// "mission_cargo" is opened here and closed by the missions' writer.
static int save_missions(xmlTextWriterPtr writer) {
   if (xmlTextWriterStartElement(writer, BAD_CAST "mission_cargo") < 0)
      return -1;
   return missions_saveActive(writer);
}

// "events" is opened here and closed by the events' writer.
static int save_events(xmlTextWriterPtr writer) {
   if (xmlTextWriterStartElement(writer, BAD_CAST "events") < 0)
      return -1;
   // events_saveActive closes the element after the events.
   return events_saveActive(writer);
}

struct SaveSection {
   const char* name;
   SaveSectionFn save;
};

// The document's order after "version" and "last_played".
static const SaveSection save_sections[] = {
   {"diffs", diff_save},       {"player", player_save},    {"missions", save_missions},
   {"events", save_events},    {"news", news_saveArticles}, {"vars", var_save},
   {"factions", pfaction_save}, {"hooks", hook_save},       {"space", space_sysSave},
   {"shiplog", shiplog_save},
};

// The in-memory output of a document.
static int save_sinkWrite(void* ctx, const char* buf, int len) {
   static_cast<std::string*>(ctx)->append(buf, len);
   return len;
}
static int save_sinkClose(void* ctx) {
   (void)ctx;
   return 0;
}
static int save_sinkFail(void* ctx, const char* buf, int len) {
   (void)ctx;
   (void)buf;
   (void)len;
   return -1;
}

int save_data(xmlTextWriterPtr writer) {
   for (const SaveSection& s : save_sections) {
      int r;
      if (save_failSection != nullptr && strcmp(save_failSection, s.name) == 0) {
         // Test point: this section meets a writer whose every call fails.
         xmlOutputBufferPtr dead = xmlOutputBufferCreateIO(save_sinkFail, save_sinkClose, nullptr, nullptr);
         dead->error = XML_IO_WRITE;
         xmlTextWriterPtr w = xmlNewTextWriter(dead);
         r = (s.save(w) < 0) ? -1 : 0;
         xmlFreeTextWriter(w);
         r = -1; // whatever it returned, nothing of it reached the document
      } else
         r = s.save(writer);
      if (r < 0) {
         WARN(_("Failed to write the section '%s' of the saved game."), s.name);
         return -1;
      }
   }
   return 0;
}

// gzip at level 1: fast, and libxml2 reads it back as it is. 0, or -1.
static int save_compress(const std::string& xml, std::string* out) {
   z_stream zs;
   memset(&zs, 0, sizeof(zs));
   if (deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      WARN(_("Unable to compress the saved game."));
      return -1;
   }
   out->resize(deflateBound(&zs, xml.size()) + 64);
   zs.next_in = (Bytef*)xml.data();
   zs.avail_in = (uInt)xml.size();
   zs.next_out = (Bytef*)out->data();
   zs.avail_out = (uInt)out->size();
   int r = deflate(&zs, Z_FINISH);
   out->resize(zs.total_out);
   deflateEnd(&zs);
   if (r != Z_STREAM_END) {
      WARN(_("Unable to compress the saved game."));
      return -1;
   }
   return 0;
}

// Whether bytes meant for saves/<file> read back as every reader opens a saved
// game, size and node bounds included (load.hpp).
static int save_readsBack(const std::string& bytes, const std::string& file) {
   xmlDocPtr check = load_parseSave(bytes.data(), bytes.size(), ("saves/" + file).c_str());
   if (check == nullptr)
      return 0;
   xmlFreeDoc(check);
   return 1;
}

// Builds the whole document meant for saves/<file>; 0 with its bytes (gzip
// when save_compress is on).
static int save_buildDoc(const char* annotation, const std::string& file, std::string* out) {
   std::string xml;
   xmlOutputBufferPtr ob = xmlOutputBufferCreateIO(save_sinkWrite, save_sinkClose, &xml, nullptr);
   xmlTextWriterPtr w = (ob != nullptr) ? xmlNewTextWriter(ob) : nullptr;
   if (w == nullptr) {
      WARN(_("testXmlwriterDoc: Error creating the xml writer"));
      return -1;
   }
   int fail = 0;
   const std::string pname = vxml_cleanString(player.name.data(), player.name.size());
   const std::string annot = vxml_cleanString(annotation, strlen(annotation));
   const char* data = start_name() != nullptr ? start_name() : "";
   fail |= xmlTextWriterSetIndentString(w, BAD_CAST " ") < 0;
   fail |= xmlTextWriterSetIndent(w, 1) < 0;
   fail |= xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr) < 0;
   fail |= xmlTextWriterStartElement(w, BAD_CAST "velk_save") < 0;
   fail |= xmlTextWriterStartElement(w, BAD_CAST "version") < 0;
   fail |= xmlTextWriterWriteElement(w, BAD_CAST "velk", BAD_CAST VELK_VERSION) < 0;
   fail |= xmlTextWriterWriteElement(w, BAD_CAST "data", BAD_CAST vxml_cleanString(data, strlen(data)).c_str()) < 0;
   fail |= xmlTextWriterWriteElement(w, BAD_CAST "player_name", BAD_CAST pname.c_str()) < 0;
   fail |= xmlTextWriterWriteElement(w, BAD_CAST "annotation", BAD_CAST annot.c_str()) < 0;
   fail |= xmlTextWriterEndElement(w) < 0;
   fail |= xmlTextWriterWriteFormatElement(w, BAD_CAST "last_played", "%lu",
                                           (unsigned long)player_saveClock()) < 0;
   if (fail)
      WARN(_("xmlw: unable to write the saved game's header"));
   if (!fail && save_data(w) < 0)
      fail = 1;
   if (!fail) {
      fail |= xmlTextWriterEndElement(w) < 0;
      fail |= xmlTextWriterEndDocument(w) < 0;
      fail |= xmlTextWriterFlush(w) < 0;
   }
   fail |= ob->error != 0;
   xmlFreeTextWriter(w);
   if (fail) {
      WARN(_("Trying to save game data"));
      return -1;
   }
   // A document past the reader's size cap is not compressed: the check below
   // refuses it, by its size.
   if (!conf.save_compress || xml.size() > load_maxDocument)
      *out = std::move(xml);
   else if (save_compress(xml, out) < 0)
      return -1;
   std::string().swap(xml);
   // The last guard: the bytes that would go to disk, read back as every reader
   // reads them. A document too large or with too many nodes for the reader (a
   // script's variable of 65 MB) is refused here, not written as a success
   // that the next save turns into a backup no reader opens.
   if (!save_readsBack(*out, file)) {
      WARN(_("The saved game would not read back; keeping the previous one."));
      return -1;
   }
   return 0;
}

/*
 * Writing to disk.
 */

static int save_fs(const char* op, const char* path) {
   if (save_fsHook == nullptr)
      return 0;
   int e = save_fsHook(op, path);
   if (e != 0)
      errno = e;
   return e != 0 ? -1 : 0;
}

// Removes a temporary file of ours that a killed save left at this exact path
// (a link goes, never what it points to; a folder stays and the save fails).
static void save_removeStale(const std::string& path) {
   struct stat st;
   if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
      unlink(path.c_str());
}

// Writes bytes into a new file and syncs it; 0, or -1 with errno (the file removed).
static int save_writeSynced(const std::string& path, const char* data, size_t len) {
   if (save_fs("open", path.c_str()) < 0)
      return -1;
   // A new file of our own: never written through a link someone left there.
   save_removeStale(path);
   int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
   if (fd < 0)
      return -1;
   // Small chunks when a test slows the writer, so that a kill lands inside.
   const size_t chunk = save_slowWrite > 0 ? 256 : (size_t)1 << 20;
   size_t done = 0;
   while (done < len) {
      size_t n = std::min(chunk, len - done);
      ssize_t w;
      if (save_fs("write", path.c_str()) < 0)
         w = -1;
      else
         w = write(fd, data + done, n);
      if (w < 0 && errno == EINTR)
         continue;
      if (w <= 0) {
         if (w == 0)
            errno = ENOSPC;
         int e = errno;
         close(fd);
         unlink(path.c_str());
         errno = e;
         return -1;
      }
      done += (size_t)w;
      if (save_slowWrite > 0)
         usleep(save_slowWrite);
   }
   if (save_fs("fsync", path.c_str()) < 0 || fsync(fd) != 0) {
      int e = errno;
      close(fd);
      unlink(path.c_str());
      errno = e;
      return -1;
   }
   if (close(fd) != 0) {
      int e = errno;
      unlink(path.c_str());
      errno = e;
      return -1;
   }
   return 0;
}

// Reads a whole file; 0, or -1 with errno.
static int save_readAll(const std::string& path, std::string* out) {
   int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
   if (fd < 0)
      return -1;
   out->clear();
   char buf[65536];
   for (;;) {
      ssize_t r = read(fd, buf, sizeof(buf));
      if (r < 0 && errno == EINTR)
         continue;
      if (r < 0) {
         int e = errno;
         close(fd);
         errno = e;
         return -1;
      }
      if (r == 0)
         break;
      out->append(buf, (size_t)r);
   }
   close(fd);
   return 0;
}

static void save_syncDir(const std::string& dir) {
   int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
   if (fd < 0)
      return;
   fsync(fd);
   close(fd);
}

// Makes sure "saves" exists in the write directory; its real path, or empty.
static std::string save_dir(void) {
   const char* wd = PHYSFS_getWriteDir();
   std::string dir = std::string(wd != nullptr ? wd : "") + "/saves";
   if (wd == nullptr || save_fs("mkdir", dir.c_str()) < 0 || !PHYSFS_mkdir("saves")) {
      const char* why = (wd == nullptr || save_fsHook != nullptr) ? strerror(errno)
                                                                  : PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
      WARN(_("Dir '%s' does not exist and unable to create: %s"), dir.c_str(), why);
      return "";
   }
   return dir;
}

/*
 * The file known to read back.
 *
 * The file a save turns into its backup must read back, and checking that
 * costs a whole parse. The player's own save is nearly always a file this
 * process put there (its bytes were read back before they were written) or
 * loaded from there (the loader parsed them). The writer keeps those bytes,
 * with their path and the reader's bounds of that moment; at backup time the
 * file's bytes, just read for the copy, are compared with them, and the same
 * bytes under the same bounds are not parsed again. Anything else (a file
 * changed since by something else, even to the same size, one never seen,
 * or bounds changed since) is parsed as before. Only the bytes compared are
 * vouched for, so whatever happened on disk in between cannot slip through.
 *
 * The bytes themselves rather than a digest: the project's MD5 runs at about
 * the speed per byte of the parse it would spare (100-180 MB/s here, libxml2
 * about 110), so hashing the new document and the old file would cost about
 * a parse again; and a fast hash that is not cryptographic can be made to
 * collide by a file crafted for it. A comparison costs a memcmp and admits no
 * collision. The price is one copy of the player's own save in memory (the
 * document moves there once written, the loader's buffer once parsed: nothing
 * is copied). Snapshots never become a backup and are not kept.
 */

struct SaveKnown {
   std::string path; // the file's full path; empty: nothing known
   std::string bytes;
   size_t max_document = 0; // the reader's bounds when the bytes were checked
   size_t max_nodes = 0;
};
static SaveKnown save_known;

static void save_remember(std::string full, std::string bytes) {
   save_known.path = std::move(full);
   save_known.bytes = std::move(bytes);
   save_known.max_document = load_maxDocument;
   save_known.max_nodes = load_maxNodes;
}

// Whether these bytes, read from `full`, are the ones known to read back there.
static int save_isKnownGood(const std::string& full, const std::string& bytes) {
   return !save_known.path.empty() && save_known.path == full && save_known.bytes == bytes &&
          save_known.max_document == load_maxDocument && save_known.max_nodes == load_maxNodes;
}

void save_knownGood(const char* path, std::string bytes) {
   const char* wd = PHYSFS_getWriteDir();
   if (wd == nullptr || path == nullptr)
      return;
   save_remember(std::string(wd) + "/" + path, std::move(bytes));
}

// Puts a whole document at saves/<file>: written as "<file>.tmp" and renamed
// over it. With backup, the file there before is kept as "<file>.backup" (its
// copy is written aside and renamed into place once the new file is in) when
// it reads back: a file no reader opens (damaged, or too large as an earlier
// version wrote it) never replaces a backup that does: the file before is
// parsed unless it is the one known to read back. 0 exactly when `doc` is now
// at the path; on failure the file there stays as it was.
static int save_toDisk(const std::string& dir, const std::string& file, const std::string& doc, int backup) {
   const std::string full = dir + "/" + file;
   const std::string tmp = full + ".tmp";
   const std::string bak = full + ".backup";
   const std::string baktmp = bak + ".tmp";
   // What a killed save of this file left behind goes now: it is never listed,
   // and nothing else would ever remove it.
   save_removeStale(baktmp);
   if (save_writeSynced(tmp, doc.data(), doc.size()) < 0) {
      WARN(_("Failed to write '%s': %s"), tmp.c_str(), strerror(errno));
      return -1;
   }
   int have_backup = 0;
   struct stat st;
   if (backup && stat(full.c_str(), &st) == 0) {
      std::string old;
      int copied = -1;
      if (save_fs("backup", bak.c_str()) == 0 && save_readAll(full, &old) == 0) {
         if (!save_isKnownGood(full, old) && !save_readsBack(old, file)) {
            WARN(_("'%s' would not read back: the backup '%s' stays as it was."), full.c_str(), bak.c_str());
            copied = 0;
         } else if (save_writeSynced(baktmp, old.data(), old.size()) == 0)
            copied = 1;
      }
      if (copied < 0) {
         WARN(_("Failure to copy '%s' to '%s': %s"), full.c_str(), bak.c_str(), strerror(errno));
         WARN(_("Aborting save..."));
         unlink(tmp.c_str());
         return -1;
      }
      have_backup = copied;
   }
   if (save_fs("rename", full.c_str()) < 0 || rename(tmp.c_str(), full.c_str()) != 0) {
      WARN(_("Failed to write saved game! You'll most likely have to restore it by copying your backup saved game "
             "over your current saved game."));
      WARN(_("Failed to rename '%s' to '%s': %s"), tmp.c_str(), full.c_str(), strerror(errno));
      unlink(tmp.c_str());
      if (have_backup)
         unlink(baktmp.c_str());
      return -1;
   }
   // The save is in; the backup follows. Should that rename fail the old backup
   // stays, and the new save is still good.
   if (have_backup && rename(baktmp.c_str(), bak.c_str()) != 0) {
      WARN(_("Failure to copy '%s' to '%s': %s"), full.c_str(), bak.c_str(), strerror(errno));
      unlink(baktmp.c_str());
   }
   save_syncDir(dir);
   return 0;
}

int save_all(void) {
   save_allCalls++;
   // Forbidden by a script, or no game to save: nothing is written.
   if (player_isFlag(PF_NO_SAVE) || player.p == nullptr)
      return 0;
   const std::string path = save_path(player.name.c_str());
   if (path.empty()) {
      WARN(_("Error writing save file name."));
      return -1;
   }
   const std::string fn = path.substr(6, path.size() - 9);
   std::string doc;
   if (save_buildDoc(player.name.c_str(), fn + ".vs", &doc) < 0)
      return -1;
   std::string dir = save_dir();
   if (dir.empty())
      return -1;
   const int backup = !save_loaded;
   save_loaded = 0;
   if (save_toDisk(dir, fn + ".vs", doc, backup) < 0)
      return -1;
   // The file now holds the document, which read back before it was written.
   save_remember(dir + "/" + fn + ".vs", std::move(doc));
   player.time_since_save = player_saveClock();
   return 0;
}

int save_snapshot(const char* name) {
   if (player_isFlag(PF_NO_SAVE)) {
      WARN(_("Attempted to save snapshot when saving is not allowed."));
      return -1;
   }
   const std::string file = save_snapshotFile(player.name.c_str(), name);
   if (file.empty()) {
      WARN(_("Error writing save file name."));
      dialogue_alert(_("Failed to save snapshot '%s': it gives no file name."), name != nullptr ? name : "");
      return -1;
   }
   char annot[512];
   snprintf(annot, sizeof(annot), p_("snapshot_name", "%s (%s)"), name, player.name.c_str());
   std::string doc;
   std::string dir;
   if (save_buildDoc(annot, file, &doc) < 0 || (dir = save_dir()).empty()) {
      dialogue_alert(_("Failed to save snapshot '%s'! Your other saved games are unchanged; the log tells what "
                       "happened."),
                     name);
      return -1;
   }
   if (PHYSFS_exists(("saves/" + file).c_str()) &&
       !dialogue_YesNo(_("Save Snapshot"), _("You already have a snapshot named '%s'. Overwrite?"), name))
      return 0;
   if (save_toDisk(dir, file, doc, 0) < 0) {
      WARN(_("Failed to write snapshot."));
      dialogue_alert(_("Failed to save snapshot '%s'! Your other saved games are unchanged; the log tells what "
                       "happened."),
                     name);
      return -1;
   }
   dialogue_msg(_("Save Snapshot"), _("Snapshot '%s' saved."), name);
   return 0;
}

int save_reload(void) {
   save_reloadCalls++;
   const std::string path = save_path(player.name.c_str());
   if (path.empty()) {
      WARN(_("Error writing save file name."));
      return -1;
   }
   return load_gameInternal(path.c_str(), VELK_VERSION);
}
