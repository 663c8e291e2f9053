// Reading a whole input file with a reason for every way it can fail, for tools that take paths
// from the command line (a folder, a missing file, an unreadable one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the regular file at `path`. False with the reason in `error` ("PATH is a folder,
// not a file", "cannot open PATH (No such file or directory)", ...).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
