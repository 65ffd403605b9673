// The platform layer of the toolkit: every unit takes its POSIX terminal,
// process and clock interfaces from here, never from the system headers
// directly, so that the Windows build can supply its own small versions of
// the few calls that Windows lacks.  Not part of the installed interface.
#pragma once

#if defined(_WIN32)
// Windows: filled in by the Windows layer (terminal settings, isatty, exec,
// getcwd, gettimeofday and write under their POSIX names).
#error "the Windows layer is not written yet"
#else
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>
#endif
