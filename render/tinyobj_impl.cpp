// tinyobj_impl.cpp - the one translation unit that compiles tinyobjloader,
// from Debian's header with the double precision Debian's library is built
// with, so the sanitizer and fuzzing builds instrument the parser as well.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
