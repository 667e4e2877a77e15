// The terminal back end's signal handling: every ending signal, the faults
// included, gives the terminal back before the signal takes its course;
// SIGWINCH is noted for the next update.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "platform/writeall.h"

namespace platform::terminal {

// Notes the actions in force (the default, or a debugging tool's handler),
// to be given back at the end and to take each signal after ours.
void SaveSignalActions();
// Installs our handlers; job control (SIGTSTP) and ignored signals stay as
// they were.
void TakeOverSignals();
// Puts back the actions noted by SaveSignalActions.
void GiveBackSignals();

// The terminal modes found at start, given back at every end.
void SetShellModes(const struct termios& modes);
const struct termios& ShellModes();
// The bytes that give the terminal back (attributes, cursor, screen).
void SetRestoreSequence(const char* data, size_t size);
// A line said on standard error when an ending signal has given the
// terminal back (the normal end says it itself).
void SetEndNote(const std::string& note);

// The terminal is ours (raw mode, our screen): an ending signal restores it.
void SetTerminalActive(bool active);
// A child program has the terminal: Ctrl+C and Ctrl+\ are its affair, and
// the screen is not ours to write.
void SetChildRuns(bool runs);
bool ChildRuns();
// Whether SIGWINCH came since the last call.
bool TakeResize();
// The process that took the terminal (a forked child must not give it back).
bool IsOwner();

// Restores the terminal modes and writes the restore sequence once; safe in
// a signal handler.
void RestoreTerminalNow();
// The terminal went away: ends as a hang-up would.
[[noreturn]] void LostTerminal();

using platform::WriteAll;

}  // namespace platform::terminal
