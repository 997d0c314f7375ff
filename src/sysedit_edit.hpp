// The planet and jump editors of the star-system editor (sysedit_edit.cpp): the
// callbacks of their windows and sub-dialogues, each acting on the first entry of
// the system editor's selection. The entry points are in sysedit.hpp.
#pragma once

/*
 * Planet editor "wdwSysEditPnt". Every callback takes (window id, widget or window
 * name); each does nothing when the first selection entry is not a planet.
 */
// Applies the typed fields (a field that is not a number of the right kind is
// refused with a message and keeps its value), moves the planet's presence,
// writes the planet with autosave on, and closes.
void sysedit_editPntClose(unsigned int wid, const char* unused);
// The two service lists; Rm/Add act on their selected rows ("None" does nothing).
void sysedit_genServicesList(unsigned int wid);
void sysedit_btnRmService(unsigned int wid, const char* unused);
void sysedit_btnAddService(unsigned int wid, const char* unused);
// The tech editor "wdwPlanetTechEditor" and its lists.
void sysedit_btnTechEdit(unsigned int wid, const char* unused);
void sysedit_genTechList(unsigned int wid);
void sysedit_btnRmTech(unsigned int wid, const char* unused);
void sysedit_btnAddTech(unsigned int wid, const char* unused);
// The faction chooser "wdwModifyFaction".
void sysedit_btnFaction(unsigned int wid, const char* unused);
void sysedit_btnFactionSet(unsigned int wid, const char* unused);
// The descriptions "wdwPlanetDesc": "Properties" stores them, "Close" stores them
// and applies and closes the planet editor too.
void sysedit_planetDesc(unsigned int wid, const char* unused);
void sysedit_planetDescReturn(unsigned int wid, const char* unused);
void sysedit_planetDescClose(unsigned int wid, const char* unused);
// The image chooser "wdwPlanetGFX": "btnLandGFX" picks the exterior image,
// "btnSpaceGFX" the space image; Apply (or Enter) takes the selected cell.
void sysedit_planetGFX(unsigned int wid, const char* str);
void sysedit_btnGFXApply(unsigned int wid, const char* str);
void sysedit_btnGFXClose(unsigned int wid, const char* unused);

/*
 * Jump editor "wdwJumpPointEditor": hidden and exit-only are exclusive; the
 * choices reach the jump point on "Close".
 */
void jp_type_check_hidden_update(unsigned int wid, const char* unused);
void jp_type_check_exit_update(unsigned int wid, const char* unused);
void jp_type_check_longrange_update(unsigned int wid, const char* unused);
void sysedit_editJumpClose(unsigned int wid, const char* unused);
