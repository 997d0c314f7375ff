// Commodities and money texts: the trade goods of "commodities/" and those that
// missions make while the game runs, the two texts every screen prints amounts of
// credits with, and the effect of cargo thrown out of a ship.
#pragma once
#include <cstdint>
#include <string>

#include <libxml/tree.h>

struct glTexture;

typedef int64_t credits_t; // an amount of credits

#define ECON_CRED_STRLEN 1024 // size of the buffer credits2str and price2str write into

// One price factor of a commodity, by planet class or faction name. New entries go
// to the front, so a list holds the file's elements in reverse order.
struct CommodityModifier {
   std::string name; // planet class or faction name
   float value = 0.f; // price factor
   CommodityModifier* next = nullptr;
};

struct Commodity {
   std::string name;        // the key of commodity_get; empty when the file gave none
   std::string description; // shown to users
   int standard = 0;        // 1: trading planets carry it by default
   double price = 0.;       // base price in credits per kt
   glTexture* gfx_store = nullptr; // image shown in stores (one share), or none
   glTexture* gfx_space = nullptr; // image floating in space (one share), or none
   CommodityModifier* planet_modifier = nullptr;  // owned list, or none
   double period = 0.;              // price period as read (200 when absent)
   double population_modifier = 0.; // how strongly population moves the price
   CommodityModifier* faction_modifier = nullptr; // owned list, or none
   credits_t purchase_price = 0;    // what the player last paid per kt
   int temporary = 0;               // 1 for a commodity made at run time by a mission
};

// The catalogue, in the order the files were read. Records live until exit.
extern Commodity* commodity_stack;
// Commodities made at run time (each record allocated on its own); null until the
// first one is made.
extern Commodity** commodity_temp;
// Index in commodity_stack of every commodity whose price is above 0, in load order.
extern int* econ_comm;

// Loads every file of "commodities/"; also makes the empty store of pickups.
int commodity_load(void);
// Reads the files of "commodities/" ahead (xml_readAheadBegin), for start-up.
void commodity_readAhead(void);
// Fills one record from a file's root element.
int commodity_parse(Commodity* temp, xmlNodePtr root);
// Frees everything commodity_load and the run-time commodities hold.
void commodity_free(void);
// Releases the texts, image shares and modifier lists of one record and zeroes it.
void commodity_freeOne(Commodity* com);

// The commodity of that name: the catalogue first, then the run-time ones. A miss
// warns "Commodity '%s' not found in stack" (commodity_get) or is silent (commodity_getW).
Commodity* commodity_get(const char* name);
Commodity* commodity_getW(const char* name);

// Makes a run-time commodity (temporary, no price, images or modifiers) and adds it
// to commodity_temp. Callers check with commodity_getW that the name is free.
Commodity* commodity_newTemp(const char* name, const char* description);

// Most effects one jettison shows: the number grows with the quantity up to a
// hold of 1,000 t and stays here above it. It is also what all the jettisons of
// one game step show together (ships dying at once, a script throwing out
// thousands of mission cargos): the later ones show what is left of it.
inline constexpr int COMMODITY_JETTISON_MAX_EFFECTS = 200;
// Shows cargo thrown out of the ship of pilot `id` (nothing when there is no such
// pilot): a number of "cargo" effects that grows with the quantity, at most
// COMMODITY_JETTISON_MAX_EFFECTS, and no more than the step has left.
void commodity_Jettison(unsigned int id, const Commodity* com, int quantity);
// A new game step (pilots_update): its jettisons may show
// COMMODITY_JETTISON_MAX_EFFECTS effects again.
void commodity_jettisonStep(void);

// Writes an amount of credits into str (ECON_CRED_STRLEN bytes), scaled to k, M,
// G, T, P or E with that many decimals; decimals below 0 write the whole amount
// unscaled. Returns what the formatter reports (the full length, negative on failure).
int credits2str(char* str, credits_t credits, int decimals);
// Writes a price as credits2str does, marked "#X* ...#0" when above `credits`.
void price2str(char* str, credits_t price, credits_t credits, int decimals);
