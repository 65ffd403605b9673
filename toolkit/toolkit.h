/* SPDX-License-Identifier: MIT */
/*
 * The console toolkit of the table-top suite: the one public header.
 * Usable from C and from C++ (the declarations are extern "C"), so that
 * tools of the suite written in either language link the same library.
 * Each subsystem has its manual page: man 3 tirandelle-toolkit for the
 * overview, and man 3 NAME for every operation and global below.
 *
 * Conventions that hold for every operation below:
 *
 * - Texts are NUL-terminated byte strings in caller buffers.  The toolkit's
 *   own texts are stored in Latin-1 ("\xe9" for e acute) and converted only
 *   when written out (putsacc, acc, linux_acc).  A tool's source may be
 *   saved in UTF-8 instead: well-formed UTF-8 passes through the conversion
 *   unchanged.
 * - Sizes count bytes, terminator included.  "needs N" means the caller's
 *   buffer must hold at least N bytes: the operation writes that far
 *   without knowing the buffer's size.  "cut at N" means a longer text is
 *   cut there, never between the bytes of one character.
 * - Results that are texts are the filled caller buffer, returned so that
 *   calls nest inside a print.
 * - Shared state: the globals chfunc, ER and historique below.  Each
 *   operation's comment says which of them it writes ("writes chfunc").
 * - Ending the process: most operations return; those that can end the
 *   process say so ("ENDS the process"), with the exit status.  There are
 *   three ways: a fatal failure (a French message on standard output, the
 *   system's error text on standard error where there is one, "..." and two
 *   characters read, then status 1: Erreur, index_ch, the allocations of
 *   getsdyn, tabch_dyn and linux_utf_to_iso, an entry at the end of an
 *   input that is no pipe or file); the quit key typed in an entry whose caller allows it (status
 *   0, or 1 when the output was lost: fin_sortie); and startxterm once the program runs in its window (the status of
 *   the terminal program).  exit() is used in the first two, so exit
 *   handlers run and the terminal gets its settings back.
 * - Single-threaded: the globals, the generator and the terminal settings
 *   are shared without locks.  Only evalue_calc, des_verifier, des_stats,
 *   des_loi, des_loi_resume, des_grammaire and des_message keep to their
 *   arguments and may run on any thread.
 */
#ifndef TOOLKIT_TOOLKIT_H
#define TOOLKIT_TOOLKIT_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Sizes shared by callers and the toolkit (bytes, terminator included).
 * ---------------------------------------------------------------------- */
enum {
    TOOLKIT_CHFUNC_SIZE = 4096,     /* the shared scratch text chfunc          */
    TOOLKIT_LIGNE_SIZE = 255,       /* an entry line: 254 characters + NUL     */
    TOOLKIT_HISTORIQUE_LIGNES = 10, /* lines kept by the entry history      */
    TOOLKIT_POSITIONS = 50          /* entries of an index_ch positions table  */
};

/* Sentinel numbers of the entry modes and of the calculator.  They are
 * ordinary numbers too: a typed 12345678 looks like an empty entry, and
 * interpret_calc's value 12345678 like an error (evalue_calc tells them
 * apart). */
#define TOOLKIT_AUCUNE_VALEUR 12345678 /* empty entry, or a calculator error */
#define TOOLKIT_QUITTER (-12345678)    /* the user asked to quit             */
#define TOOLKIT_CALC_VIDE 1111111      /* empty typed expression             */

/* ------------------------------------------------------------------------
 * Shared globals.
 * ---------------------------------------------------------------------- */

/* Scratch text of 4096 bytes shared by the toolkit.  Written by putsacc
 * (the converted message), acc when it is given chfunc as destination,
 * Titre (the converted banner title), startxterm when it starts the program
 * again (the converted window title), Efface_char when the pattern occurs (its
 * work area, so Local_user too), chiffre_lettre and interpret_calc (the
 * typed line; interpret_calc also converts a word of its messages there).
 * Its content is valid only until the next of those calls: copy it out
 * before calling another operation. */
extern char chfunc[TOOLKIT_CHFUNC_SIZE];

/* Result of the latest allocation made under the Erreur(1) check.  A tool
 * stores its fresh pointer here immediately before calling Erreur(1).  The
 * toolkit writes it only at its own allocations (getsdyn, tabch_dyn,
 * linux_utf_to_iso) and reads it only in Erreur; nothing frees it. */
extern char *ER;

/* The entry history: a ring of ten lines, shared by every entry mode and
 * kept for the whole run (never saved).  Each finished non-empty entry is
 * recorded in it; Up, Down, Page Up and Page Down browse it.  Written by
 * every entry operation (nomajloc and the seven modes, interpret_calc when
 * it reads the keyboard) and by the three history operations below. */
struct historique_saisie {
    int indice_ajout;    /* slot the next recorded line takes, 0..9       */
    int indice_parcours; /* browse position, 0..9                         */
    char lignes[TOOLKIT_HISTORIQUE_LIGNES][TOOLKIT_LIGNE_SIZE];
};
extern struct historique_saisie historique;

/* ------------------------------------------------------------------------
 * random: clock seeding and bounded draws (man 3 tirandelle-random).
 *
 * The generator is the C library's rand(), values 0..2147483647; a draw in
 * 1..n is 1 + trunc(r * n / 2147483648.0), in a..b a + trunc(r * (b - a + 1)
 * / 2147483648.0), r being the generator's next value.  Seed it
 * once per run (Init_srand, or des_graine to replay a run) before the first
 * draw.  Bounds are not checked: n < 1 or a > b give a number outside any
 * meaningful range (never undefined behaviour).  None of them can end the
 * process or writes shared state besides the generator's.
 * ---------------------------------------------------------------------- */
/* Seconds since the epoch, with the microseconds as the fraction.  When the
 * clock cannot be read: "\nCLOCK ERROR !!!\n" on standard error, -1.0. */
double GetClock(void);
/* Seeds the generator from the clock: whole seconds plus microseconds (the
 * sum).  Two runs in the same microsecond, or exactly 1 s - 1 us apart,
 * get the same seed; others almost always differ. */
void Init_srand(void);
int NbAlea1bf(int n);        /* one draw in 1..n                         */
int NbAlea2bf(int a, int b); /* one draw in a..b                         */
int NbAlea1b(int n);         /* two draws in 1..n, the second returned   */
int NbAlea2b(int a, int b);  /* two draws in a..b, the second returned   */

/* ------------------------------------------------------------------------
 * console: terminal window, banners, pauses, fatal errors, lost output
 * (man 3 tirandelle-console).
 * ---------------------------------------------------------------------- */

/* Makes sure the tool runs in a visible terminal.  Call it once near the
 * start, before any output, with main's argc and argv, a window title
 * (Latin-1) and a colour code.
 *
 * Returns at once, touching nothing, when standard output is a terminal
 * and the first argument is not exactly "swxterm", on Windows, in a
 * process that the relaunch itself started (or a child forked from it:
 * the program image learns it as it starts), and when the program's own
 * path cannot be found.  Otherwise it starts the program again in a
 * terminal window: xterm when installed, else the Debian alternative
 * x-terminal-emulator or the desktop's own terminal (GNOME Terminal,
 * Konsole, Xfce Terminal, QTerminal, kitty, Alacritty, foot).  The window
 * runs /bin/sh -ec "cd FOLDER; ./NAME ARGS...": it changes to the
 * program's folder (found from /proc/self/exe) and passes the arguments on
 * one by one, exactly as given, without the keyword, whatever the user's
 * login shell.  This process waits for the window and then ENDS with the
 * terminal program's status (exit handlers do not run; a signal that ends
 * it goes to the terminal program first): the program started in the
 * window does the work, from the start of main again.
 *
 * When no window can open (no DISPLAY or WAYLAND_DISPLAY, no terminal
 * program, a window that never came up) it says why on standard output,
 * in French ("xterm n'a pas \xe9t\xe9 trouv\xe9...", "Aucun affichage
 * graphique..." or "La fen\xeatre de xterm ne s'est pas ouverte..."), also
 * in a notice file opened on the desktop when there is no terminal and a
 * display, and replaces the process by the program started again
 * directly, without a window, with the same arguments; that one goes on
 * where it is.  Only when even that fails does the call return.  Arguments
 * too long to pass on (the program path or the command over 4095 bytes,
 * the arguments joined by blanks over 2047) give "Texte trop long pour
 * relancer le programme dans xterm." and the call returns: the tool goes
 * on without a window.
 *
 * titre: cut at 254 bytes once converted to UTF-8.  couleurs: two code
 * characters, background then foreground, from 0 black, 1 navy, 2 green4,
 * 3 cyan4, 4 red4, 5 DarkMagenta, 6 yellow4, 7 grey75, 8 grey50, 9 blue1,
 * A green, B cyan1, C red1, D magenta1, E yellow1, F white (letters in
 * either case; "F0" is black on white); or, at any other length,
 * "background:foreground" colour names (the code cut at 99 bytes, split at
 * its first ':').  A code character outside the table, or a name code
 * without ':', leaves that colour to the terminal's default.
 *
 * Writes chfunc (the converted title) when it starts a window or starts
 * the program again. */
void startxterm(int argc, char *const argv[], const char *titre, const char *couleurs);

/* The opening of an interactive tool: startxterm(argc, argv, titre_fenetre,
 * couleurs) (so it may END the process as above: the banner is then drawn
 * in the window), then an 80-column framed banner with titre (Latin-1)
 * centred by the characters shown (one per Latin-1 byte, one per UTF-8
 * sequence of two to four bytes; from 78 characters on no blanks are
 * left), and the line "< q permet de quitter le programme. >".  Writes
 * chfunc (the converted banner title). */
void Titre(int argc, char *const argv[], const char *titre_fenetre, const char *titre, const char *couleurs);

/* "..." (flushed), then one character read from standard input, returned
 * (EOF at the end of input).  In a terminal's line mode the user presses
 * Enter; what else was typed on that line stays unread. */
int Pause(void);
/* "..." (flushed), then standard input read up to and including the first
 * Enter, a line feed or a carriage return, whichever mode the terminal was
 * in when it was typed (or the end of input).  Returns the first character
 * read (the Enter itself when nothing came before it; EOF at the end of
 * input).  What was typed or pasted after that Enter stays unread: it is
 * the start of the next entry.  The pause after an error in an
 * interactive tool. */
int Pause_entree(void);
/* "...", then two characters read and discarded: after a line whose
 * newline is still unread, the second read waits for the user. */
void DPause(void);
/* A blank line, nine lines of signature art, then Pause; its result. */
int Fuck(void);
/* The allocation check.  Returns at once when ER is non-null.  When ER is
 * null it ENDS the process with status 1: type 1 prints "\nErreur
 * d'allocation de m\xe9moire, la m\xe9moire vive est insuffisante.\n" and
 * perror("malloc"), type 2 "\nErreur lors de la saisie au clavier.\n" and
 * perror("gets"), any other type nothing; then DPause and exit(1). */
void Erreur(int type);

/* The French text of a system error number (an errno value), in Latin-1
 * like every text of the toolkit (show it with putsacc or acc), lower case,
 * without a final full stop: ENOSPC "plus de place sur le disque", EIO
 * "erreur d'entr\xe9e-sortie", EPIPE "plus personne ne lit la sortie", EBADF
 * "descripteur ferm\xe9 ou inutilisable", EACCES "permission refus\xe9e", and
 * likewise EPERM, EROFS, ENOENT, EDQUOT, EFBIG, ENOMEM, EINTR, EAGAIN,
 * ENOTDIR, EISDIR, EEXIST, ENXIO, ENODEV, ENOTTY, EINVAL, EMFILE, ENFILE,
 * ENAMETOOLONG, EBUSY, ESPIPE, E2BIG, ENOEXEC, ECHILD, EDEADLK, ELOOP,
 * ENODATA, ETIMEDOUT, ECONNRESET, ENOTCONN, and 0 "aucune erreur".  Any
 * other number gives "erreur syst\xe8me n\xb0 N".  The text lies in a
 * buffer of the calling thread, valid until that thread's next call: never
 * free it.  Never ends the process and writes no shared state (errno
 * included), so it may run on any thread. */
const char *message_errno(int numero);
/* The end of a tool's output: flushes standard output and checks that all
 * that was written to it got out (a full disk, a closed descriptor, an
 * input/output error, at this flush or at any earlier write).  Returns 0
 * when it did.  Otherwise writes on standard error, converted for display,
 * "PROGRAMME : \xe9" "criture impossible sur la sortie : " and the
 * message_errno text of the failure, then a newline ("PROGRAMME : " left
 * out for a null or empty programme), and returns 1: the exit status to
 * end with, as in "return fin_sortie("outil");" at the end of main.  A
 * closed or full standard error changes nothing.  The quit key of the
 * entry modes ends the process through the same check.  (Outside Windows,
 * a standard descriptor found closed at the start is held by /dev/null,
 * the other way round, before main: writes to it still fail, and no file
 * the tool opens can take its number.) */
int fin_sortie(const char *programme);

/* ------------------------------------------------------------------------
 * text: display conversion, character sets, substrings, stream lines
 * (man 3 tirandelle-text).
 * ---------------------------------------------------------------------- */

/* Display conversion of a stored text, read from the left:
 *   C3 X            copied with the byte after it (UTF-8 Latin-1 letters)
 *   E0..F4 + 2 or 3 a well-formed UTF-8 sequence of three or four bytes
 *                   (no overlong form, surrogate or code point past
 *                   U+10FFFF) is copied whole
 *   00..DF          copied (Latin-1 80..DF, capitals and symbols, stay one
 *                   byte: write those in UTF-8)
 *   E0..FF          otherwise a Latin-1 lower-case letter: C3, byte - 0x40
 * A converted text is at most twice as long as its source.  None of these
 * can end the process. */

/* For a text handed to another program: the UTF-8 form, on every
 * platform.  dst needs twice the length of src plus one; it must not
 * overlap src.  Returns dst. */
char *linux_acc(const char *src, char *dst);
/* For a text inserted into a printed line: what standard output needs
 * (UTF-8; in a Windows console, its code page, where after
 * accent_redir_dos Latin-1 bytes go as they are).  Converts through a
 * 4096-byte buffer of its own, cut at 4096: dest needs room for the
 * result, at most 4096 bytes, and may be src itself.  Writes chfunc only
 * when dest is chfunc.  Returns dest. */
char *acc(const char *src, char *dest);
/* Prints a whole message converted like acc, adding nothing (no newline).
 * msg is cut at 511 bytes.  Writes chfunc: it holds the converted message
 * afterwards. */
void putsacc(const char *msg);
/* Returns dest; reads and writes nothing. */
char *invers_acc(const char *src, char *dest);

/* Converts text from the character set `from` to `to` (iconv's names) into
 * dest, all or nothing: an unknown set, an invalid or incomplete sequence,
 * a character the target lacks leave dest an unchanged copy of text.  dest
 * needs room for text and for its conversion; it may be text itself.  A
 * heap work area of 12 bytes per byte of text, released inside; when it
 * cannot be had, dest keeps the copy.  Returns dest. */
char *exp_iconv(const char *text, const char *from, const char *to, char *dest);
/* exp_iconv(src, "UTF8", "ISO_8859-1", dest) through a heap copy of src
 * (so dest may be src: the Latin-1 form is never longer).  Writes ER; ENDS
 * the process with status 1 (memory message) when the copy cannot be had.
 * Returns dest. */
char *linux_utf_to_iso(const char *src, char *dest);

/* Stores in positions the 0-based offset of every occurrence of pattern in
 * text, in increasing order, overlapping ones included ("aaaa", "aa": 0, 1,
 * 2), and returns their count, 0 to 50.  Searches the first 4095 bytes of
 * text.  positions needs 50 entries.  A 51st occurrence ENDS the process
 * with status 1 ("\nDepassement de capacite du tableau d'index dans
 * index_ch.\n", "...", two characters read); an empty pattern always does
 * (it matches at the end again and again). */
int index_ch(const char *text, const char *pattern, int positions[TOOLKIT_POSITIONS]);
/* Offset of the first (last) occurrence of pattern in the first 4095 bytes
 * of text, -1 when there is none.  Need no table; never end the process,
 * whatever the count. */
int index_ch_first(const char *text, const char *pattern);
int index_ch_last(const char *text, const char *pattern);
/* When pattern occurs in text, replaces text by what follows its first
 * occurrence ("fg:bg", ":" gives "bg"); otherwise changes nothing.  Works
 * in chfunc, which afterwards holds the same text: the part from the
 * occurrence on is cut at 4095 bytes.  Writes chfunc when the pattern
 * occurs (with an empty pattern, text stays and chfunc holds its copy). */
void Efface_char(char *text, const char *pattern);
/* Cuts text at the first CR or LF among its last five bytes. */
void Efface_n(char *text);
/* Every backslash of text becomes a slash, in place. */
void changeslash(char *text);
/* n in decimal ("%d"); buf needs 11 bytes, so -2147483648 loses its last
 * digit.  Returns buf. */
char *inttochar(int n, char *buf);

/* Reads and discards up to and including the next line feed: 0; -1 when the
 * stream ended or failed first. */
int fpurge(FILE *stream);
/* The first line feed of text, if any, becomes its end (0); otherwise the
 * rest of the current line of stream is discarded (fpurge's result). */
int fclean(char *text, FILE *stream);
/* One line of standard input into buf (size bytes: at most size - 1
 * characters), without its line feed; the rest of a longer line is read and
 * discarded.  At the end of input with nothing read, buf keeps what it held
 * (give it a terminated text).  Returns buf. */
char *getsfix(char *buf, int size);
/* Reads stream up to the stop character (0 stands for the line feed), the
 * end of the stream or a read error, and returns the text, without the stop
 * character, in a NEW HEAP BLOCK that the caller releases with free() (a
 * multiple of 100 bytes, always terminated; an empty text at the end of the
 * stream).  With another stop character a line feed just before it is
 * dropped.  The first argument is not used.  Writes ER; ENDS the process
 * with status 1 (memory message) when an allocation fails. */
char *getsdyn(char *text, FILE *stream, char stop);
/* table[index] = getsdyn(NULL, stream, stop), returned: a heap block for
 * the caller to free().  What table[index] held is not released.  Writes
 * ER; can END the process as getsdyn. */
char *tabch_dyn(char **table, int index, FILE *stream, char stop);

/* ------------------------------------------------------------------------
 * entry: raw keys, history, the AZERTY line editor and the entry modes
 * (man 3 tirandelle-entry).
 *
 * The terminal: getch alone holds it raw for its one read; an entry holds
 * it raw from its first read to Enter (no echo by the terminal, no line
 * editing, no signals from Ctrl-C or Ctrl-Z, which are ignored keys).
 * Between entries the terminal has its ordinary settings: prompt, then
 * call the entry.  At the first read the toolkit takes over the signals
 * that are still at their default action, so that the terminal gets its
 * settings back however the process ends or stops; install a handler of
 * your own before that read.  When standard input is not a terminal,
 * reads are plain stream reads, and a line feed ends an entry as Enter
 * does (a CR LF pair counts once): a pipe or a file gives one entry per
 * line.  At a terminal a line feed typed raw (Ctrl-J) is ignored, but the
 * line feeds the terminal made of Enter keys typed while it had its
 * ordinary settings (at a pause, or while the program was busy between two
 * entries) end the entry they were typed into: no typed line is joined to
 * the next.
 * ---------------------------------------------------------------------- */

/* One byte of standard input, 0 to 255, read raw the moment it is typed
 * (Enter gives 13, Backspace 127, an arrow three bytes); EOF at the end of
 * input or on a read error.  Flushes standard output first. */
int getch(void);

/* Empties the ten slots and sets both indexes to 0 (the state at start). */
void init_historique_saisie(void);
/* Records texte (cut at 254 characters) in the next slot, the oldest line
 * going after ten; the browse position follows. */
void ajout_historique(const char *texte);
/* Moves the browse position by pas (-1 Up, +1 Down, -9 Page Up, +9 Page
 * Down, skipping empty slots) and returns the line there: a pointer into
 * historique, valid until the history changes. */
char *parcours_historique(int pas);

/* The line editor: reads one line typed in entry mode mode_saisie (1 to 7,
 * see the modes below; any other number is 1), echoing it, with Left,
 * Right, Home, End, Backspace, Delete, and Up, Down, Page Up, Page Down
 * recalling the history.  On an AZERTY keyboard the unshifted top row gives
 * the digits (& e-acute " ' ( - e-grave _ c-cedilla a-grave, with ( and -
 * staying operators in the modes that take them) and keys that the mode
 * does not accept are ignored; the line holds at most 254 characters.  On
 * Enter it writes a newline, records a non-empty line in historique and
 * copies the line into saisie, which needs 255 bytes.  Returns saisie.  A
 * q or Q is an ordinary character here: the quit rule belongs to the mode
 * operations.  The end of input ends the entry like Enter when something
 * was typed.  With nothing typed it ENDS the process: from a pipe or a
 * file, whose lines are then all read, as the quit key does (status 0, or
 * 1 when the output was lost); otherwise (a terminal that hung up,
 * /dev/null, a read that failed) with status 1, the keyboard message
 * "Erreur lors de la saisie au clavier." and "gets: ..." on standard
 * error. */
char *nomajloc(char *saisie, int mode_saisie);

/* The entry modes: nomajloc in one mode, then the quit rule.  When the line
 * holds q or Q anywhere: with quitter non-zero the process ENDS (exit(),
 * after the newline; the line is in the history) with status 0, or with
 * status 1 and fin_sortie's message when standard output lost something;
 * with quitter 0 the quit is handed back.  Like nomajloc they END the
 * process at the end of input with nothing typed.  Each writes
 * historique.
 *
 * chiffre_lettre: mode 1, number (digits only; the unshifted "(" gives 5
 * and "-" gives 6).  Returns the number typed (read as atoi does, clamped
 * to the int range), TOOLKIT_AUCUNE_VALEUR for an empty line,
 * TOOLKIT_QUITTER for a quit handed back.  Writes chfunc (the line). */
int chiffre_lettre(int quitter);
/* The text modes copy the line into saisie (255 bytes) and return it; a
 * quit handed back comes back with 'q' as its first character ("12q" gives
 * "q2q"), the line otherwise as typed.  Besides digits and q/Q they take:
 *   2 dice        blank, d, and m at the start of the line
 *   3 attack      + - * / A
 *   4 calculator  ( ) + - * / . ! E F
 *   5 expression  ( ) + - * / .            (what evalue_calc reads)
 *   6 combatant   + - A d, and M N P R S in the case typed
 *   7 weapon      a d m, and s at the start of the line */
char *nomajloc_des(char *saisie, int quitter);
char *nomajloc_attaque(char *saisie, int quitter);
char *nomajloc_calc(char *saisie, int quitter);
char *nomajloc_interpret_calc(char *saisie, int quitter);
char *nomajloc_gestion_combattant(char *saisie, int quitter);
char *nomajloc_choix_arme(char *saisie, int quitter);
/* The formula mode: the whole dice notation (see des_verifier), typed on
 * an AZERTY keyboard without Shift: digits from the top row, except that
 * the "(" and "-" keys give "(" and "-" (5 and 6 with Shift or the
 * keypad); "=" gives "=", Shift+"=" "+"; ":" gives "/", "\xf9" "%"; the
 * notation's letters in either case, as lower case; after a "#" (a label)
 * any printable key as typed.  Any other key is refused with a bell.  A q
 * or Q before any "#" quits as in the other text modes (the line becomes
 * "q" when the quit is handed back).  Like the others it writes
 * historique and ENDS the process at the end of input with nothing typed. */
char *nomajloc_formule(char *saisie, int quitter);

/* ------------------------------------------------------------------------
 * calc: the arithmetic expression evaluator (man 3 tirandelle-calc).
 *
 * Expressions hold decimal numbers written with '.' (no sign inside, no
 * exponent), the operators + - * / with * and / first, each applied from
 * left to right, parentheses at any depth, and minus signs in front of a
 * number or a parenthesis (signs in a run cancel in pairs).  Every number
 * is read as the nearest double, then narrowed to a single-precision
 * float; every result is rounded to float.  A number beyond the float
 * range reads as infinity (no error), and a result of -0 is given as 0.
 * An expression holds at most 254 characters (an entry line).
 * ---------------------------------------------------------------------- */

/* How evalue_calc ended.  CALC_VALEUR is the one value; CALC_QUITTER and
 * CALC_VIDE are no errors; every code from CALC_TROP_LONGUE on is an error,
 * listed in the order of the checks: the first fault found ends the
 * evaluation, and the faults of shape (incomplete, missing operator,
 * parenthesis closed first) are found in text order. */
enum code_calc {
    CALC_VALEUR = 0,              /* valeur holds the expression's value       */
    CALC_QUITTER = 1,             /* the text begins with a lowercase 'q'      */
    CALC_VIDE = 2,                /* the text is empty                         */
    CALC_TROP_LONGUE = 3,         /* more than 254 characters                  */
    CALC_SYMBOLE_INCONNU = 4,     /* a character that is no number, operator or
                                     parenthesis (the first one in the text)   */
    CALC_PARENTHESES_COMPTES = 5, /* as many '(' as ')' is required            */
    CALC_INCOMPLETE = 6,          /* an operator or a group without an operand:
                                     '5+', '*5', '()', '-'                     */
    CALC_OPERATEUR_MANQUANT = 7,  /* two operands side by side: '2(3)'         */
    CALC_PARENTHESE_AVANT = 8,    /* a ')' before its '(': ')('                */
    CALC_DIVISION_PAR_ZERO = 9    /* a divisor equal to 0 or -0                */
};

/* Room for the longest message and its terminator. */
enum { TOOLKIT_CALC_MESSAGE_SIZE = 128 };

/* The outcome of evalue_calc, in a caller-owned structure. */
struct resultat_calc {
    enum code_calc code;
    /* CALC_VALEUR: the value, which may be any float, 12345678, -12345678,
     * 1111111, an infinity or a NaN included.  Otherwise the sentinel that
     * interpret_calc returns for the same text: TOOLKIT_QUITTER for
     * CALC_QUITTER, TOOLKIT_CALC_VIDE for CALC_VIDE, TOOLKIT_AUCUNE_VALEUR
     * for every error. */
    float valeur;
    /* An error's French message, stored in Latin-1 like every text of the
     * toolkit and terminated: exactly what interpret_calc prints for it,
     * before conversion for the terminal, without a newline and without
     * the pause's "...".  Give it to putsacc to show it.  Examples:
     *   CALC_SYMBOLE_INCONNU     "Erreur: le symbole a n'est pas reconnu"
     *                            (the symbol as the byte it is in the text)
     *   CALC_PARENTHESES_COMPTES "Erreur: 1 parenth\xe8ses ouvertes,
     *                            0 parenth\xe8ses fermees" (one line)
     *   CALC_DIVISION_PAR_ZERO   "Erreur: Division par 0 !!!"
     *   CALC_TROP_LONGUE         "Erreur: expression trop longue
     *                            (254 caract\xe8res au plus)" (one line)
     *   CALC_INCOMPLETE          "Erreur: expression incompl\xe8te"
     *   CALC_OPERATEUR_MANQUANT  "Erreur: op\xe9rateur manquant"
     *   CALC_PARENTHESE_AVANT    "Erreur: parenth\xe8se ferm\xe9e avant
     *                            d'\xeatre ouverte" (one line)
     * The empty text for CALC_VALEUR, CALC_QUITTER and CALC_VIDE. */
    char message[TOOLKIT_CALC_MESSAGE_SIZE];
};

/* Evaluates the text `expression` and fills *resultat; returns resultat.
 * Prints nothing, reads nothing, never pauses, never ends the process and
 * touches no shared buffer (chfunc included): a tool can tell every value
 * from every error, and show or hide the message as it likes.  A null or
 * empty text gives CALC_VIDE (nothing is read from the keyboard; use
 * nomajloc_interpret_calc for that, then pass the line).  Only the first
 * 255 bytes of the text are ever read.  It keeps no state, so calls from
 * several threads at once are safe.  resultat must not be null (a null
 * resultat gives a null result and nothing else). */
struct resultat_calc *evalue_calc(const char *expression, struct resultat_calc *resultat);

/* The evaluator with in-band results, for the suite's tools that print
 * and pause as it does.  An empty (or null) expression is read from the
 * keyboard with nomajloc_interpret_calc(chfunc, quitter), which can END
 * the process: with status 0 on a q or Q typed when quitter is non-zero,
 * at the end of input with nothing typed as nomajloc does.  Then, by the
 * outcome of evalue_calc on the text:
 *   a value                 returned as it is;
 *   CALC_QUITTER, CALC_VIDE -12345678 and 1111111, with no output;
 *   an error                the message printed, then Pause (which reads one
 *                           character), then 12345678.  The message is printed
 *                           as stored except that accented letters are
 *                           converted for the terminal (the word
 *                           "parenth\xe8ses" through acc into chfunc), the
 *                           unknown symbol goes out as the raw byte, and the
 *                           division message ends with a newline (puts);
 *                           the others end on the pause's "...".
 * The sentinels are ordinary values too: a typed 12345678 cannot be told
 * from an error here, which is what evalue_calc is for.  The pause reads
 * one character of a line: a tool that loops on interpret_calc should drop
 * the rest of that line before the next entry.  Writes chfunc (a typed
 * expression, the parenthesis message) and historique (a typed line). */
float interpret_calc(const char *expression, int quitter);

/* ------------------------------------------------------------------------
 * dice: formulas of dice, parsed, rolled and described
 * (man 3 tirandelle-dice).
 *
 * Notation (letters in either case; des_grammaire gives its table):
 *   NdM        N dice (1 when left out, at most 1000) of M faces (2 to
 *              1000000); d% is d100; dF a Fudge die (-1, 0 or +1).
 *   + - * / /^ ( )  between terms and integer constants; '*' and the
 *              divisions ('/' rounds down, '/^' up; a divisor that could
 *              be 0 is refused) before '+' and '-', left to right
 *              otherwise; parentheses group; a minus may stand in front
 *              of a term.  Blanks between two terms add them: "1d20 5".
 *   After the faces, in any order, each at most once per term:
 *   ! !! !p    a die showing its maximum brings one more die (!), adds
 *              the extra roll into itself (!!), or brings one that counts
 *              one less (!p); at most 100 extra rolls per term.  A
 *              threshold after it (>=N >N <=N <N =N) says which faces
 *              explode; one that every face meets is refused.
 *   rN / roN   a die showing N or less is rolled again until it shows
 *              more (refused when every face would) / once, the new value
 *              kept.
 *   kN khN klN keep the N highest / lowest dice; dN dlN sN drop the N
 *              lowest, dhN the N highest (more than the term's count of
 *              dice is refused; without N, one die).
 *   minN maxN  a die below (above) N counts N, before keep and drop.
 *   Last, >=T >T <=T <T =T: the term's value is the number of its kept
 *              dice that meet it instead of their sum, as in dice pools;
 *              then fF takes off one per kept die at or below F.
 *   Kx in front: the whole formula K times (1 to 1000), one line each.
 *   "# label" at the end: shown with each roll; no control character.
 *
 * Every face is equally likely, each from one value of the dice unit's own
 * generator (xoshiro256**, 64-bit values), values that would favour some
 * faces drawn again.  It seeds itself from the system's entropy at its
 * first draw unless des_graine gave it a seed.  Results are 64-bit; a
 * formula whose result could leave that range is refused as it is read,
 * so nothing ever wraps.
 *
 * A result line, one per repetition (Latin-1, like every toolkit text):
 *   FORMULA " : " DICE " = " TOTAL           e.g.  4d6kh3 : 6 2 (1) 5 = 13
 *   FORMULA " : " DICE " = " COUNT " succ\xe8s" e.g.  5d10>=8 : 3 9 10 1 8 = 3 succ\xe8s
 * FORMULA is the text given, without blanks around it nor the "Kx" prefix,
 * then " # " and the label if any.  DICE follows the formula's tree:
 * terms joined by " + ", " - ", " * ", " / " or " /^ ", parentheses and
 * minus signs where the formula has them, and for each term a
 * constant as its value, dice in the order rolled and separated by blanks,
 * a dropped die in parentheses, a die that exploded followed by "!", a
 * Fudge die as "+", "0" or "-"; when the formula has several terms a term
 * of several dice stands in brackets: "2d6+1d4+3 : [4 5] + 2 + 3 = 14".
 * Rerolled dice show their last value only.
 *
 * Status: TOOLKIT_DES_OK (0) or a fault below; des_message gives its text.
 * position (any of these pointers may be NULL): the 1-based byte offset in
 * the formula of the first character that cannot belong to a formula, or
 * of the number, modifier or operator that breaks a limit; 0 when sound.
 * A NULL formula is an empty one.  None of these operations can end the
 * process or writes chfunc, ER or historique; des_lancer,
 * des_lancer_flux and des_lancer_format use the generator, which
 * des_graine seeds.
 * ---------------------------------------------------------------------- */
enum {
    TOOLKIT_DES_OK = 0,
    TOOLKIT_DES_VIDE,                /* nothing but blanks                      */
    TOOLKIT_DES_CARACTERE,           /* a character no formula has there        */
    TOOLKIT_DES_NOMBRE_ATTENDU,      /* a term or a modifier's number missing   */
    TOOLKIT_DES_FACES_ATTENDUES,     /* d not followed by faces, % or F         */
    TOOLKIT_DES_NOMBRE_TROP_GRAND,   /* a number past 9223372036854775807       */
    TOOLKIT_DES_NOMBRE_DE_DES,       /* not 1 to 1000 dice                      */
    TOOLKIT_DES_NOMBRE_DE_FACES,     /* not 2 to 1000000 faces                  */
    TOOLKIT_DES_REPETITIONS,         /* not 1 to 1000 repetitions               */
    TOOLKIT_DES_GARDE,               /* keeps or drops more dice than rolled    */
    TOOLKIT_DES_RELANCE,             /* rN that every face meets                */
    TOOLKIT_DES_MODIFICATEUR_REPETE, /* two explosions, rerolls or selections   */
    TOOLKIT_DES_DEPASSEMENT,         /* the result could leave 64 bits          */
    TOOLKIT_DES_TAMPON,              /* des_lancer: even the totals do not fit  */
    TOOLKIT_DES_ECRITURE,            /* des_lancer_flux: the stream failed      */
    TOOLKIT_DES_DIVISION,            /* a divisor that could be zero            */
    TOOLKIT_DES_SEUIL,               /* an explosion that every face meets      */
    TOOLKIT_DES_PARENTHESE,          /* '(' without its ')'                     */
    TOOLKIT_DES_BORNES,              /* minN above maxN                         */
    TOOLKIT_DES_LOI_TROP_GRANDE      /* des_loi: the law is too large to work out */
};

/* Limits of the notation. */
enum {
    TOOLKIT_DES_MAX_DES = 1000,
    TOOLKIT_DES_MAX_FACES = 1000000,
    TOOLKIT_DES_MAX_REPETITIONS = 1000,
    TOOLKIT_DES_MAX_EXPLOSIONS = 100
};

/* Checks a formula without rolling it.  Status and position as above. */
int des_verifier(const char *formule, int *position);

/* Parses and rolls a formula.  resultat (taille bytes) receives the lines,
 * separated by '\n', without a final one, in Latin-1 (show them with
 * putsacc).  When they do not fit, each line is shortened to FORMULA
 * " : ... = " TOTAL; when even that does not fit, resultat is left empty
 * and TOOLKIT_DES_TAMPON returned (the dice were rolled and *total is
 * set).  total receives the line's total, or the last line's with "Kx".
 * On a fault nothing is rolled and resultat is not written. */
int des_lancer(const char *formule, char *resultat, int taille, long long *total, int *position);

/* The same, each line written to flux with its '\n', already converted
 * for display (as putsacc would), whatever its length: the way to print a
 * roll.  TOOLKIT_DES_ECRITURE when the stream refuses a line (the lines
 * before it are written). */
int des_lancer_flux(const char *formule, FILE *flux, long long *total, int *position);

/* Output forms of des_lancer_format, one line per repetition each. */
enum {
    TOOLKIT_DES_LIGNES = 0, /* the result line of des_lancer_flux           */
    TOOLKIT_DES_TOTAL = 1,  /* the total alone: "13"                        */
    TOOLKIT_DES_JSON = 2    /* one JSON object: formula, label, total, and  */
                            /* each die with its fate (see the man page)    */
};
/* des_lancer_flux in the form asked for (another number: the lines). */
int des_lancer_format(const char *formule, FILE *flux, int format, long long *total, int *position);

/* Smallest, mean and largest result of one repetition, without rolling.
 * Bounds are those the formula was checked against as it was read: exact
 * for sums, products, keep and drop, '!' and pools; for the rarer
 * notation (divisions, '!!', '!p', thresholds, minN/maxN, failures) safe
 * limits, which des_loi_resume tightens to the totals that can happen.
 * The mean is exact (*moyenne_exacte set to 1), except for a term that
 * keeps or drops exploding dice, or keeps or drops among so many dice of
 * so many faces that the exact sum would take long, or a formula of the
 * rarer notation whose exact law (des_loi) is refused: that mean is then
 * estimated from many simulated rolls of a private, fixed-seed generator
 * (*moyenne_exacte set to 0); the toolkit's
 * generator is left untouched either way. */
int des_stats(const char *formule, long long *minimum, double *moyenne, long long *maximum, int *moyenne_exacte,
              int *position);

/* The exact law of one repetition, without rolling: each total that can
 * happen, in increasing order, into totaux, with its probability (each
 * within 1e-9 of the exact value; they sum to 1) into probabilites, at
 * most taille of them; *nombre receives how many there are.  When taille
 * is too small (0 and NULL arrays to ask for the count),
 * TOOLKIT_DES_TAMPON with *nombre set and nothing written.  A law of more
 * than ten million totals, or too long to work out (see the man page), is
 * TOOLKIT_DES_LOI_TROP_GRANDE.  Uses no generator; any thread. */
int des_loi(const char *formule, long long *totaux, double *probabilites, int taille, int *nombre, int *position);

/* What the exact law says: its mean, standard deviation, smallest and
 * largest totals with a chance, and median (the smallest total that is
 * reached or passed downwards with probability 1/2 or more).  Same
 * statuses as des_loi; any thread. */
int des_loi_resume(const char *formule, double *moyenne, double *ecart_type, long long *minimum, long long *maximum,
                   long long *mediane, int *position);

/* The exact law written to flux: with TOOLKIT_DES_JSON one JSON object
 * and a line end, {"formule", "libelle", "moyenne", "ecart_type", "min",
 * "max", "mediane", "loi": [[total, probability], ...]}; with any other
 * format the chart that people read (within 80 columns: mean, standard
 * deviation, minimum, maximum, median, then each total or range of totals
 * with its chance, the chance of at least it, and a bar), converted for
 * display.  Statuses of des_loi, and TOOLKIT_DES_ECRITURE when the stream
 * refuses the text. */
int des_loi_flux(const char *formule, FILE *flux, int format, int *position);

/* Line `ligne` (from 0) of the notation's table, as help texts show it
 * ("  NdM           3d6           N d\xe9s de M faces..."), in Latin-1; NULL
 * past the last one.  A static text. */
const char *des_grammaire(int ligne);

/* The French text of a status, in Latin-1, without a final full stop:
 * "nombre attendu", "formule vide"...; "erreur inconnue" for a number that
 * is no status.  A static text: never free or change it. */
const char *des_message(int statut);

/* Seeds the dice unit's generator with a fixed value instead of the
 * system's entropy, so that a run of rolls can be replayed: the same seed
 * and the same formulas in the same order give the same lines on every
 * platform.  It also seeds the toolkit's other generator (NbAlea1b), as
 * Init_srand does, as it always did. */
void des_graine(unsigned int graine);

/* ------------------------------------------------------------------------
 * winshell: Windows console code page and folder queries
 * (man 3 tirandelle-winshell).
 *
 * On Windows each asks the command shell (cmd) through system(); the
 * queries write into a private scratch file of the user's temporary
 * folder, read back and removed.  Elsewhere no command runs and no file is
 * made.  None of them can end the process.
 * ---------------------------------------------------------------------- */
/* Windows: console code page 1252 (chcp 1252), where Latin-1 texts show as
 * stored.  Elsewhere: nothing (the terminal is UTF-8 and texts are
 * converted as they are written). */
void accent_redir_dos(void);
/* Windows: back to code page 437 (chcp 437).  Elsewhere: nothing. */
void annul_accent_redir_dos(void);
/* The user's folder name: the last component of the profile folder
 * (Windows) or of the home folder ($HOME, else the user database).  buf
 * needs 255 bytes (the name is cut at 254); the empty text when it cannot
 * be found.  Writes chfunc (through Efface_char).  Returns buf. */
char *Local_user(char *buf);
/* The drive letter of the system folder as a one-letter text ("C"); the
 * empty text when there is none (always, outside Windows).  buf needs 2
 * bytes.  Returns buf. */
char *Disk_system(char *buf);

#ifdef __cplusplus
}
#endif

#endif /* TOOLKIT_TOOLKIT_H */
