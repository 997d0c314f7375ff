// The ship computer's "Ship log" tab: the logs of the ship log store with "All"
// first, the lines of the chosen log newest first, viewing a line and adding
// one to the chosen log or to the player's journal.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue.hpp"
#include "gettext.hpp"
#include "info.hpp"
#include "info_tabs.hpp"
#include "shiplog.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"

// The log id of each row of "lstLogs" (-1 for "All") and their titles; the
// list widget holds its own copies of the texts.
static std::vector<int> logIDs;
static std::vector<std::string> logNames;
static int selectedLog = 0;
static int logWidgetsReady = 0;

int info_shiplogSelected(void) {
   return selectedLog;
}

// The rows: "All", then the live logs from the most recently created.
static char** shiplog_rows(int* n) {
   int nl = 0;
   char** names = nullptr;
   int* ids = nullptr;
   shiplog_listLogs(&nl, &names, &ids);
   logIDs.assign(1, -1);
   logNames.assign(1, _("All"));
   char** rows = (char**)malloc(sizeof(char*) * (nl + 1));
   rows[0] = strdup(_("All"));
   for (int i = 0; i < nl; i++) {
      logIDs.push_back(ids[i]);
      logNames.push_back(names[i]);
      rows[i + 1] = names[i];
   }
   free(names);
   free(ids);
   *n = nl + 1;
   return rows;
}

static void shiplog_entriesList(unsigned int wid) {
   int w, h;
   window_dimWindow(wid, &w, &h);
   int id = (selectedLog >= 0 && selectedLog < (int)logIDs.size()) ? logIDs[selectedLog] : -1;
   int n = 0;
   char** lines = shiplog_listLogEntries(id, &n);
   window_addList(wid, 20, -190, w / 2 - 30, h - 250, "lstLogEntries", lines, n, 0, shiplog_menu_update,
                  info_shiplogView);
}

void shiplog_menu_genList(unsigned int wid, int first) {
   int w, h;
   window_dimWindow(wid, &w, &h);
   logWidgetsReady = 0;
   if (!first) {
      if (widget_exists(wid, "lstLogs"))
         window_destroyWidget(wid, "lstLogs");
      if (widget_exists(wid, "lstLogEntries"))
         window_destroyWidget(wid, "lstLogEntries");
   }
   int n = 0;
   char** rows = shiplog_rows(&n);
   if (selectedLog >= n)
      selectedLog = 0;
   window_addList(wid, 20, -40, w / 2 - 30, 140, "lstLogs", rows, n, 0, shiplog_menu_update, nullptr);
   shiplog_entriesList(wid);
   logWidgetsReady = 1;
   shiplog_menu_update(wid, nullptr);
}

void shiplog_menu_update(unsigned int wid, const char* str) {
   if (!logWidgetsReady)
      return;
   if (str != nullptr && strcmp(str, "lstLogs") == 0) {
      int sel = toolkit_getListPos(wid, "lstLogs");
      sel = std::min(std::max(sel, 0), (int)logIDs.size() - 1);
      if (sel != selectedLog) {
         logWidgetsReady = 0;
         selectedLog = sel;
         if (widget_exists(wid, "lstLogEntries"))
            window_destroyWidget(wid, "lstLogEntries");
         shiplog_entriesList(wid);
         logWidgetsReady = 1;
      }
   }
   const char* line = widget_exists(wid, "lstLogEntries") ? toolkit_getList(wid, "lstLogEntries") : nullptr;
   window_modifyText(wid, "txtLogEntry", line);
}

void info_shiplogView(unsigned int wid, const char* str) {
   (void)str;
   const char* line = widget_exists(wid, "lstLogEntries") ? toolkit_getList(wid, "lstLogEntries") : nullptr;
   if (line != nullptr)
      dialogue_msgRaw(_("Log message"), line);
}

void info_shiplogAdd(unsigned int wid, const char* str) {
   (void)str;
   int row = widget_exists(wid, "lstLogs") ? toolkit_getListPos(wid, "lstLogs") : -1;
   int id = (row >= 0 && row < (int)logIDs.size()) ? logIDs[row] : -1;
   if (id != -1) {
      std::string title = logNames[row];
      char* text = dialogue_input(_("Add Log Entry"), 0, 4096, _("Add an entry to the log titled '%s':"),
                                  title.c_str());
      if (text != nullptr && text[0] != '\0') {
         // The logs are listed again (expired ones go) and the one now at the
         // row's place takes the line.
         int n = 0;
         char** names = nullptr;
         int* ids = nullptr;
         shiplog_listLogs(&n, &names, &ids);
         if (row - 1 < n)
            shiplog_appendByID(ids[row - 1], text);
         else
            dialogue_msgRaw(_("Cannot add log"), _("Cannot find this log!  Something went wrong here!"));
         for (int i = 0; i < n; i++)
            free(names[i]);
         free(names);
         free(ids);
      }
      free(text);
   } else {
      char* text = dialogue_inputRaw(_("Add Log Entry"), 0, 4096, _("Add an entry to your journal:"));
      if (text != nullptr && text[0] != '\0') {
         int found = 0;
         for (int i = 0; i < shiplog_slotCount() && !found; i++) {
            const ShipLogSlot* s = shiplog_slot(i);
            found = (s != nullptr && s->id >= 0 && s->has_idstr && s->idstr == "Diary");
         }
         if (!found)
            shiplog_create("Diary", p_("log", "Journal"), 0, 0);
         shiplog_append("Diary", text);
      }
      free(text);
   }
   // The line list keeps showing the log the line went to.
   if (widget_exists(wid, "lstLogs"))
      shiplog_menu_genList(wid, 0);
}

void info_openShipLog(unsigned int wid) {
   int w, h;
   window_dimWindow(wid, &w, &h);
   selectedLog = 0;
   logIDs.clear();
   logNames.clear();
   window_addButton(wid, -20, 20, 180, 30, "closeShipLog", _("Close"), info_close);
   window_addButton(wid, -220, 20, 180, 30, "btnViewLog", _("View Entry"), info_shiplogView);
   window_addButton(wid, -420, 20, 180, 30, "btnAddLog", _("Add Entry"), info_shiplogAdd);
   window_addText(wid, w / 2 + 10, -40, w - (w / 2 + 10) - 20, h - 100, 0, "txtLogEntry", nullptr, &cFontWhite,
                  nullptr);
   shiplog_menu_genList(wid, 1);
}
