// pacing.cpp - the flag that ends every worker loop.
#include "sim/pacing.h"

std::atomic<int> shutdown_flag{0};
