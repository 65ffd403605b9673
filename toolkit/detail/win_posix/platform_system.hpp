// SPDX-License-Identifier: MIT
// The platform layer on Windows (included through detail/platform/platform.hpp; this
// folder is on the include path of Windows builds only).
#pragma once

// The POSIX names the toolkit uses, over the console API and the C
// runtime (defined in win_platform.cpp).
//
// The C runtime already declares write under its POSIX name, but with an
// unsigned count.  Its header is included first, so that its include guard
// keeps it from coming in again, and the name is then bound to our own
// version by a macro.  Nothing here includes <windows.h>.
#include <io.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cstddef>

#ifndef STDIN_FILENO
#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#endif

// Terminal settings.  A Windows console has three input switches that
// matter here: echo, line input and processed input (Ctrl-C as a signal).
// They are shown as ECHO, ICANON and ISIG; the other flags exist so that
// code written for POSIX compiles and cfmakeraw can clear them, and have no
// effect.  The record also keeps the console's own mode and the C runtime's
// translation mode of the descriptor as found, so that putting the settings
// back restores every other switch exactly.
using tcflag_t = unsigned int;
using cc_t = unsigned char;
using speed_t = unsigned int;

inline constexpr int NCCS = 32;
// Indices into c_cc.
inline constexpr int VINTR = 0;
inline constexpr int VQUIT = 1;
inline constexpr int VERASE = 2;
inline constexpr int VKILL = 3;
inline constexpr int VEOF = 4;
inline constexpr int VTIME = 5;
inline constexpr int VMIN = 6;

// c_iflag
inline constexpr tcflag_t IGNBRK = 0x001, BRKINT = 0x002, IGNPAR = 0x004, PARMRK = 0x008, INPCK = 0x010, ISTRIP = 0x020,
                          INLCR = 0x040, IGNCR = 0x080, ICRNL = 0x100, IXON = 0x400, IXOFF = 0x1000;
// c_oflag
inline constexpr tcflag_t OPOST = 0x001, ONLCR = 0x004;
// c_cflag
inline constexpr tcflag_t CSIZE = 0x030, CS8 = 0x030, PARENB = 0x100;
// c_lflag
inline constexpr tcflag_t ISIG = 0x001, ICANON = 0x002, ECHO = 0x008, ECHOE = 0x010, ECHOK = 0x020, ECHONL = 0x040,
                          NOFLSH = 0x080, IEXTEN = 0x8000;
// tcsetattr actions: a console applies every change at once.
inline constexpr int TCSANOW = 0;
inline constexpr int TCSADRAIN = 1;
inline constexpr int TCSAFLUSH = 2;

struct termios {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_cc[NCCS];
    // Private to the layer: as found by tcgetattr.
    unsigned long console_mode_;
    int translation_mode_;
};

// Fail with ENOTTY, changing nothing, when fd is not a console.
int tcgetattr(int fd, struct termios *settings);
int tcsetattr(int fd, int action, const struct termios *settings);
void cfmakeraw(struct termios *settings);

// Counts above INT_MAX are cut, as a short write.
ssize_t toolkit_win_write(int fd, const void *data, std::size_t count);
// The system clock to the microsecond.  The zone argument is ignored.
int toolkit_win_gettimeofday(struct timeval *tv, void *zone);

#define write toolkit_win_write
#define gettimeofday toolkit_win_gettimeofday

// Character set conversion (<iconv.h> in the Windows build is a small
// header of this layer that comes here).  A converter between two sets known by their
// usual names ("UTF-8", "UTF8", "ISO-8859-1", "ISO_8859-1", "LATIN1",
// "CP1252", "WINDOWS-1252", "ASCII", "CP437", "CP850"), through the
// system's code page tables.  One call converts the whole input or nothing:
// EILSEQ for a byte sequence that is not valid in the source set or a
// character that the target set lacks, E2BIG when the output does not fit.
// The sets have no shift state, so the flushing call does nothing.
using iconv_t = void *;
iconv_t iconv_open(const char *to, const char *from);
std::size_t iconv(iconv_t cd, char **in, std::size_t *inleft, char **out, std::size_t *outleft);
int iconv_close(iconv_t cd);

namespace toolkit::detail {
// The C library's generator where its values run from 0 to 2147483647
// (srand/rand).  The Windows runtime's rand stops at 32767, which would make
// every scaled draw of a small range its lowest value; this one is the
// additive feedback generator of the GNU C library, so that a seed gives
// the same sequence on both platforms.
int platform_rand() noexcept;
void platform_srand(unsigned seed) noexcept;
}  // namespace toolkit::detail
