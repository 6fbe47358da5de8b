// main.cpp - the entry point.  The game itself lives in the core library.
#include "app/game.h"

int main() { return run_game(); }
