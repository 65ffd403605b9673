/* SPDX-License-Identifier: MIT */
/*
 * The console toolkit of the table-top suite: the one public header, for C
 * and C++ alike (the declarations are extern "C").  Each operation below
 * has a short contract; its manual page holds the rest (man 3 NAME, and
 * man 3 tirandelle-toolkit for the conventions every operation keeps:
 * Latin-1 texts in caller buffers, sizes in bytes with the terminator,
 * "needs N" for a buffer the call cannot measure, the shared globals, the
 * three ways an operation ENDS the process, single-threaded use).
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

/* Sentinels of the entry modes and the calculator, which are ordinary
 * numbers too (evalue_calc tells them apart). */
#define TOOLKIT_AUCUNE_VALEUR 12345678 /* empty entry, or a calculator error */
#define TOOLKIT_QUITTER (-12345678)    /* the user asked to quit             */
#define TOOLKIT_CALC_VIDE 1111111      /* empty typed expression             */

/* ------------------------------------------------------------------------
 * Shared globals (man 3 chfunc, ER, historique).
 * ---------------------------------------------------------------------- */

/* Scratch text shared by the operations that say "writes chfunc"; valid
 * only until the next of them: copy it out first. */
extern char chfunc[TOOLKIT_CHFUNC_SIZE];

/* The latest allocation under the Erreur(1) check: a tool stores its fresh
 * pointer here just before calling Erreur(1).  Written by the toolkit's
 * own allocations (getsdyn, tabch_dyn, linux_utf_to_iso); never freed. */
extern char *ER;

/* The entry history, ten lines shared by every entry mode for the run;
 * written by every entry operation and the three history operations. */
struct historique_saisie {
    int indice_ajout;    /* slot the next recorded line takes, 0..9       */
    int indice_parcours; /* browse position, 0..9                         */
    char lignes[TOOLKIT_HISTORIQUE_LIGNES][TOOLKIT_LIGNE_SIZE];
};
extern struct historique_saisie historique;

/* ------------------------------------------------------------------------
 * random: clock seeding and bounded draws (man 3 tirandelle-random).
 * The C library's generator; seed it once per run before the first draw.
 * Bounds are not checked.
 * ---------------------------------------------------------------------- */
/* Seconds since the epoch, microseconds as the fraction; -1.0 (and
 * "\nCLOCK ERROR !!!\n" on standard error) when the clock cannot be read. */
double GetClock(void);
/* Seeds the generator from the clock: whole seconds plus microseconds. */
void Init_srand(void);
int NbAlea1bf(int n);        /* one draw in 1..n                         */
int NbAlea2bf(int a, int b); /* one draw in a..b                         */
int NbAlea1b(int n);         /* two draws in 1..n, the second returned   */
int NbAlea2b(int a, int b);  /* two draws in a..b, the second returned   */

/* ------------------------------------------------------------------------
 * console: terminal window, banners, pauses, fatal errors, lost output
 * (man 3 tirandelle-console).
 * ---------------------------------------------------------------------- */

/* Makes sure the tool runs in a visible terminal: call it once, before any
 * output.  Returns at once in a terminal (unless argv[1] is "swxterm");
 * otherwise starts the program again in a terminal window titled titre,
 * coloured by couleurs, and ENDS with its status.  Writes chfunc. */
void startxterm(int argc, char *const argv[], const char *titre, const char *couleurs);

/* startxterm (so it may END the process), then an 80-column banner with
 * titre centred and the line telling that q quits.  Writes chfunc. */
void Titre(int argc, char *const argv[], const char *titre_fenetre, const char *titre, const char *couleurs);

/* "...", then one character read from standard input, returned (EOF at
 * the end of input). */
int Pause(void);
/* "...", then standard input read up to and including the first Enter;
 * returns the first character read.  What follows stays unread. */
int Pause_entree(void);
/* "...", then two characters read and discarded. */
void DPause(void);
/* A blank line, nine lines of signature art, then Pause; its result. */
int Fuck(void);
/* The allocation check: returns at once when ER is non-null; otherwise
 * ENDS the process with status 1 after the French report of type (1
 * memory, 2 keyboard, other: none) and DPause. */
void Erreur(int type);

/* The French text (Latin-1, lower case, no full stop) of an errno value,
 * in a buffer of the calling thread.  Any thread; touches no shared state. */
const char *message_errno(int numero);
/* The end of a tool's output: flushes standard output and returns 0 when
 * all of it got out; otherwise says why on standard error and returns 1,
 * the status to end with: "return fin_sortie("outil");". */
int fin_sortie(const char *programme);

/* ------------------------------------------------------------------------
 * text: display conversion, character sets, substrings, stream lines
 * (man 3 tirandelle-text).  A converted text is at most twice as long as
 * its source; none of the conversions can end the process.
 * ---------------------------------------------------------------------- */

/* A stored text in UTF-8, for another program.  dst needs twice the length
 * of src plus one and must not overlap it.  Returns dst. */
char *linux_acc(const char *src, char *dst);
/* A stored text as standard output needs it, cut at 4096 bytes; dest may
 * be src.  Writes chfunc only when dest is chfunc.  Returns dest. */
char *acc(const char *src, char *dest);
/* Prints msg (cut at 511 bytes) converted like acc, with no newline.
 * Writes chfunc. */
void putsacc(const char *msg);
/* Returns dest; reads and writes nothing. */
char *invers_acc(const char *src, char *dest);

/* text from the character set `from` to `to` (iconv's names) into dest,
 * all or nothing: on any failure dest is an unchanged copy.  dest needs
 * room for text and for its conversion; it may be text.  Returns dest. */
char *exp_iconv(const char *text, const char *from, const char *to, char *dest);
/* UTF-8 to Latin-1; dest may be src.  Writes ER; ENDS the process with
 * status 1 when memory runs out.  Returns dest. */
char *linux_utf_to_iso(const char *src, char *dest);

/* Stores the offset of every occurrence of pattern in text (overlapping
 * ones included) in positions and returns their count.  ENDS the process
 * with status 1 at a 51st occurrence or an empty pattern. */
int index_ch(const char *text, const char *pattern, int positions[TOOLKIT_POSITIONS]);
/* Offset of the first (last) occurrence of pattern in text, -1 when there
 * is none.  Never end the process. */
int index_ch_first(const char *text, const char *pattern);
int index_ch_last(const char *text, const char *pattern);
/* When pattern occurs in text, replaces text by what follows its first
 * occurrence; otherwise changes nothing.  Writes chfunc. */
void Efface_char(char *text, const char *pattern);
/* Cuts text at the first CR or LF among its last five bytes. */
void Efface_n(char *text);
/* Every backslash of text becomes a slash, in place. */
void changeslash(char *text);
/* n in decimal; buf needs 11 bytes.  Returns buf. */
char *inttochar(int n, char *buf);

/* Reads and discards up to and including the next line feed: 0; -1 when the
 * stream ended or failed first. */
int fpurge(FILE *stream);
/* Ends text at its first line feed (0), or else discards the rest of the
 * current line of stream (fpurge's result). */
int fclean(char *text, FILE *stream);
/* One line of standard input into buf (size bytes), without its line
 * feed; the rest of a longer line is discarded.  Returns buf. */
char *getsfix(char *buf, int size);
/* stream up to the stop character (0: line feed), in a new heap block the
 * caller frees.  The first argument is not used.  Writes ER; ENDS the
 * process with status 1 when memory runs out. */
char *getsdyn(char *text, FILE *stream, char stop);
/* table[index] = getsdyn(NULL, stream, stop), returned.  Writes ER; can
 * END the process as getsdyn. */
char *tabch_dyn(char **table, int index, FILE *stream, char stop);

/* ------------------------------------------------------------------------
 * entry: raw keys, history, the AZERTY line editor and the entry modes
 * (man 3 tirandelle-entry, which gives each mode's keys).  The terminal
 * is raw only during a read; its settings come back however the process
 * ends.  Outside a terminal, one entry per line.
 * ---------------------------------------------------------------------- */

/* One byte of standard input, 0 to 255, read raw the moment it is typed;
 * EOF at the end of input or on a read error. */
int getch(void);

/* Empties the history (its state at start). */
void init_historique_saisie(void);
/* Records texte (cut at 254 characters) in the history. */
void ajout_historique(const char *texte);
/* Moves the history's browse position by pas and returns the line there,
 * valid until the history changes. */
char *parcours_historique(int pas);

/* The line editor: reads one line typed in entry mode mode_saisie (1 to 7)
 * into saisie (255 bytes), with editing keys and the history.  Returns
 * saisie.  At the end of input with nothing typed it ENDS the process. */
char *nomajloc(char *saisie, int mode_saisie);

/* The entry modes: nomajloc in one mode, then the quit rule: a q or Q
 * typed ENDS the process (status 0, or 1 when output was lost) when quitter
 * is non-zero, and is handed back otherwise.  Each writes historique and,
 * like nomajloc, ENDS the process at the end of input with nothing typed. */

/* Mode 1, a number: returns it, TOOLKIT_AUCUNE_VALEUR for an empty line,
 * TOOLKIT_QUITTER for a quit handed back.  Writes chfunc. */
int chiffre_lettre(int quitter);
/* The text modes 2 to 7 (dice, attack, calculator, expression, combatant,
 * weapon): the line into saisie (255 bytes), returned; a quit handed back
 * puts 'q' first. */
char *nomajloc_des(char *saisie, int quitter);
char *nomajloc_attaque(char *saisie, int quitter);
char *nomajloc_calc(char *saisie, int quitter);
char *nomajloc_interpret_calc(char *saisie, int quitter);
char *nomajloc_gestion_combattant(char *saisie, int quitter);
char *nomajloc_choix_arme(char *saisie, int quitter);
/* The formula mode: the whole dice notation, and a label after "#"; a
 * quit handed back makes the line "q". */
char *nomajloc_formule(char *saisie, int quitter);
/* The fight mode: combat's commands and the formulas they take; a key it
 * does not take rings the bell.  As in the formula mode, a q counts only
 * before a label, and a quit handed back makes the line "q". */
char *nomajloc_combat(char *saisie, int quitter);

/* ------------------------------------------------------------------------
 * calc: the arithmetic expression evaluator (man 3 tirandelle-calc).
 * Decimal numbers, + - * / and parentheses; results in float.
 * ---------------------------------------------------------------------- */

/* How evalue_calc ended: the value, no error (quit, empty), or the first
 * error found, in the order of the checks. */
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
    /* The value; otherwise the sentinel interpret_calc returns. */
    float valeur;
    /* An error's French message (Latin-1: show it with putsacc); empty
     * when there is no error. */
    char message[TOOLKIT_CALC_MESSAGE_SIZE];
};

/* Evaluates expression into *resultat and returns resultat (NULL for a
 * NULL resultat).  Prints and reads nothing, never ends the process,
 * touches no shared state: any thread. */
struct resultat_calc *evalue_calc(const char *expression, struct resultat_calc *resultat);

/* The evaluator with in-band results: an empty or NULL expression is typed
 * (nomajloc_interpret_calc, so it may END the process); an error's message
 * is printed, then Pause, and 12345678 returned.  Writes chfunc and
 * historique. */
float interpret_calc(const char *expression, int quitter);

/* ------------------------------------------------------------------------
 * dice: formulas of dice such as 4d6kh3, parsed, rolled and described
 * (man 3 tirandelle-dice, which gives the notation and the result lines;
 * des_grammaire gives its table).  Each returns TOOLKIT_DES_OK (0) or a
 * fault below, and sets *position (when not NULL) to the 1-based offset
 * of the fault, 0 when sound.  None ends the process or writes chfunc, ER
 * or historique.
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
    TOOLKIT_DES_LOI_TROP_GRANDE,     /* des_loi: the law is too large to work out */
    TOOLKIT_DES_EXPOSANT,            /* an exponent that could be below zero    */
    TOOLKIT_DES_ACCOLADE,            /* '{' without its '}'                     */
    TOOLKIT_DES_GROUPE               /* keep or count over a group of one       */
};

/* Limits of the notation. */
enum {
    TOOLKIT_DES_MAX_DES = 1000,
    TOOLKIT_DES_MAX_FACES = 1000000,
    TOOLKIT_DES_MAX_REPETITIONS = 1000,
    TOOLKIT_DES_MAX_EXPLOSIONS = 100
};

/* Checks a formula without rolling it. */
int des_verifier(const char *formule, int *position);

/* Rolls a formula: its result lines (Latin-1, '\n' between them) into
 * resultat (taille bytes), shortened when they do not fit, and the total
 * into *total.  On a fault nothing is rolled. */
int des_lancer(const char *formule, char *resultat, int taille, long long *total, int *position);

/* The same, each line written to flux converted for display: the way to
 * print a roll. */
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

/* Smallest, mean and largest result of one repetition, without rolling;
 * *moyenne_exacte is 0 when the mean had to be estimated. */
int des_stats(const char *formule, long long *minimum, double *moyenne, long long *maximum, int *moyenne_exacte,
              int *position);

/* The exact law of one repetition: each total that can happen, in
 * increasing order, with its probability, at most taille of them, and
 * their count in *nombre.  Any thread. */
int des_loi(const char *formule, long long *totaux, double *probabilites, int taille, int *nombre, int *position);

/* The exact law's mean, standard deviation, smallest and largest totals
 * and median.  Any thread. */
int des_loi_resume(const char *formule, double *moyenne, double *ecart_type, long long *minimum, long long *maximum,
                   long long *mediane, int *position);

/* The exact law written to flux, as JSON (TOOLKIT_DES_JSON) or as the
 * chart that people read. */
int des_loi_flux(const char *formule, FILE *flux, int format, int *position);

/* Line `ligne` (from 0) of the notation's table, in Latin-1; NULL past the
 * last one.  A static text. */
const char *des_grammaire(int ligne);

/* The French text of a status, in Latin-1; a static text. */
const char *des_message(int statut);

/* Seeds the dice generator (and the one of NbAlea1b) with a fixed value,
 * so that a run of rolls can be replayed on every platform. */
void des_graine(unsigned int graine);

/* ------------------------------------------------------------------------
 * winshell: Windows console code page and folder queries
 * (man 3 tirandelle-winshell).  Outside Windows no command runs.
 * ---------------------------------------------------------------------- */
/* Windows: console code page 1252.  Elsewhere: nothing. */
void accent_redir_dos(void);
/* Windows: back to code page 437 (chcp 437).  Elsewhere: nothing. */
void annul_accent_redir_dos(void);
/* The last component of the user's profile or home folder into buf (255
 * bytes), empty when not found.  Writes chfunc.  Returns buf. */
char *Local_user(char *buf);
/* The system drive's letter into buf (2 bytes), empty when there is none
 * (always, outside Windows).  Returns buf. */
char *Disk_system(char *buf);

#ifdef __cplusplus
}
#endif

#endif /* TOOLKIT_TOOLKIT_H */
