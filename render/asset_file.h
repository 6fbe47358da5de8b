// asset_file.h - reads one asset file whole, at bounded cost: only a
// regular file, never blocking on a FIFO or device, never past a size cap.
// Every loader reads its file through here before parsing a byte of it.
#pragma once

#include <cstddef>
#include <string>

enum class asset_read { ok, cannot_open, not_regular, too_large, read_error };

// Fills bytes with the whole file when it is a regular file of at most
// max_bytes bytes; otherwise leaves bytes empty and says why.
asset_read read_asset_file(const char* path, std::size_t max_bytes, std::string& bytes);

// Opens path for reading, whatever kind of file it names, without waiting
// for a FIFO's writer; reads from it never wait either.  -1 when it cannot
// be opened.
int open_without_blocking(const char* path);

// Opens path as open_without_blocking does and keeps the descriptor only
// when it names a regular file; -1 otherwise, with the reason in why.
int open_regular_file(const char* path, asset_read& why);
