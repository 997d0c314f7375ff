// Start data: the data pack's name and how a new game begins ("start.xml").
#pragma once
#include <cstdint>

// Calendar time in units of 1/1000 s.
typedef int64_t vtime_t;

// Reads "start.xml" from the data search path: 0, or -1 when it cannot be read
// or parsed. A malformed root is fatal.
int start_load(void);
void start_cleanup(void);

// Texts are null when "start.xml" did not give them.
const char* start_name(void);
const char* start_ship(void);
const char* start_shipname(void);
unsigned int start_credits(void);
vtime_t start_date(void);
const char* start_system(void);
void start_position(double* x, double* y);
const char* start_mission(void);
const char* start_event(void);
