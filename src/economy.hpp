// Economy: commodity price models of planets and systems.
#pragma once

// Pending universe changes that require prices to be recomputed.
extern int econ_queued;
