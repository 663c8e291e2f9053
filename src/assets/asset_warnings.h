// Data files the presentation carries on without -- a model that is missing or damaged, a picture
// or a track that is cut off -- are named on stderr with what is wrong, once per file.
#pragma once

#include <string>

// "tessarvane: warning: PATH: FAULT" the first time PATH is reported; later reports of the same
// file are dropped. Returns whether the line was written.
bool warnAboutAsset(const std::string& path, const std::string& fault);
// Forgets which files were reported (tests).
void forgetAssetWarnings();
