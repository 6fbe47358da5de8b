// stats_main.cpp - the entry point of the statistics build: the same game,
// which also prints the statistics line once a second (app/stats_line.h).
// Everything but this choice lives in the core library.
#include "app/game.h"

int main() { return run_game(stats_output::every_second); }
