// A look at the page structure of an Ogg file, without decoding it: a file cut off in the middle
// of a page, or after a page that does not close its stream, is truncated -- the decoder just
// stops there, so the check names it.
#pragma once

#include <string>

// The first fault of the Ogg file at `path` ("truncated at byte N: ..."), or an empty string when
// its pages run whole to a closing page. A file that cannot be read at all is described too.
std::string describeOggFault(const std::string& path);
