// Ending the process from deep inside a run (dialog Quit, the end of the presentation).
#pragma once

// Releases what SDL holds and ends the process with the code; never returns.
[[noreturn]] void endProcess(int exitCode);
