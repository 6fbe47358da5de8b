// main.cpp - the entry point of the game.  The game itself lives in the core
// library; this build prints only the game's own messages.
#include "app/game.h"

int main() { return run_game(stats_output::none); }
