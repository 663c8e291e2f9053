// The program's outer control flow: settings, dialog, window, message loop, shutdown.
#pragma once

#include "app/command_line.h"

// The whole program: parses the command line, enters the run directory and plays. Returns the
// exit code (the quit message's code on a normal end).
int runProgram(int argc, const char* const* argv);

// The presentation's entry sequence with the choices already made.
int winMain(const CommandLine& choices);

// Runs until the quit message is taken; then releases the window and returns its code.
int runMessageLoop();

// One idle turn: a frame when the window is active, the quit request, the buffer swap.
void runIdleTurn();
