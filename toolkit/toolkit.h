/*
 * The console toolkit of the table-top suite: the one public header.
 *
 * Every operation is a plain function over caller buffers; results that are
 * texts are the filled caller buffer, returned so that calls nest inside a
 * print.  Texts are NUL-terminated byte strings, stored in Latin-1 and
 * converted for the terminal only when they are written out.
 *
 * The header is usable from C as well as from C++, so that tools of the
 * suite written in either language link the same library.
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
    TOOLKIT_CHFUNC_SIZE = 4096,  /* the shared scratch text chfunc          */
    TOOLKIT_LIGNE_SIZE = 255,    /* an entry line: 254 characters + NUL     */
    TOOLKIT_HISTORIQUE_LIGNES = 10, /* lines kept by the entry history      */
    TOOLKIT_POSITIONS = 50       /* entries of an index_ch positions table  */
};

/* Sentinel numbers of the entry modes and of the calculator. */
#define TOOLKIT_AUCUNE_VALEUR 12345678   /* empty entry, or a calculator error */
#define TOOLKIT_QUITTER (-12345678)      /* the user asked to quit             */
#define TOOLKIT_CALC_VIDE 1111111        /* empty typed expression             */

/* ------------------------------------------------------------------------
 * Shared globals.
 * ---------------------------------------------------------------------- */

/* Scratch text shared by the toolkit: putsacc (the converted message), acc
 * when given it, Titre and startxterm (the converted titles), Efface_char
 * (so Local_user too), chiffre_lettre and interpret_calc (the typed line)
 * all write it.  Valid only until the next of those calls. */
extern char chfunc[TOOLKIT_CHFUNC_SIZE];

/* Result of the latest allocation made under the Erreur(1) check.  Store
 * the fresh pointer here immediately before calling Erreur.  The toolkit
 * stores its own allocations here (getsdyn, tabch_dyn, linux_utf_to_iso)
 * and writes it nowhere else. */
extern char *ER;

/* The entry history: a ring of ten lines, shared by every entry mode. */
struct historique_saisie {
    int indice_ajout;     /* slot the next recorded line takes, 0..9       */
    int indice_parcours;  /* browse position, 0..9                         */
    char lignes[TOOLKIT_HISTORIQUE_LIGNES][TOOLKIT_LIGNE_SIZE];
};
extern struct historique_saisie historique;

/* ------------------------------------------------------------------------
 * random: clock seeding and bounded draws.
 * ---------------------------------------------------------------------- */
double GetClock(void);            /* seconds since the epoch, -1.0 on failure */
void Init_srand(void);            /* seed once, before any draw               */
int NbAlea1bf(int n);             /* one draw in 1..n                         */
int NbAlea2bf(int a, int b);      /* one draw in a..b                         */
int NbAlea1b(int n);              /* two draws in 1..n, the second returned   */
int NbAlea2b(int a, int b);       /* two draws in a..b, the second returned   */

/* ------------------------------------------------------------------------
 * console: terminal window, banners, pauses, fatal errors.
 * ---------------------------------------------------------------------- */
void startxterm(int argc, char *const argv[], const char *titre, const char *couleurs);
/* The banner's title is centred by the characters shown: one per Latin-1
 * byte, one per UTF-8 sequence of two to four bytes. */
void Titre(int argc, char *const argv[], const char *titre_fenetre, const char *titre,
           const char *couleurs);
int Pause(void);                  /* "..." then one character; EOF at end    */
void DPause(void);                /* "..." then two characters               */
int Fuck(void);                   /* signature banner, then Pause            */
void Erreur(int type);            /* returns only when ER is non-null; else
                                     reports, pauses and exits with status 1 */

/* ------------------------------------------------------------------------
 * text: display conversion, character sets, substrings, stream lines.
 * ---------------------------------------------------------------------- */
/* Display conversion of a stored text: Latin-1 lower-case letters (E0..FF)
 * become UTF-8; text already in UTF-8 (C3 pairs, well-formed sequences of
 * three or four bytes) passes as it is; other bytes are copied.  linux_acc
 * gives that UTF-8 form on every platform (dst: twice the source plus one).
 * acc (4096 bytes at most, src and dest may be one buffer) and putsacc (a
 * message of 511 bytes at most, left converted in chfunc) give what
 * standard output needs: on a Windows console, its own code page, where
 * after accent_redir_dos (1252) Latin-1 bytes go as they are. */
char *linux_acc(const char *src, char *dst);
char *acc(const char *src, char *dest);
void putsacc(const char *msg);
char *invers_acc(const char *src, char *dest);

char *exp_iconv(const char *text, const char *from, const char *to, char *dest);
char *linux_utf_to_iso(const char *src, char *dest);

int index_ch(const char *text, const char *pattern, int positions[TOOLKIT_POSITIONS]);
int index_ch_first(const char *text, const char *pattern);
int index_ch_last(const char *text, const char *pattern);
void Efface_char(char *text, const char *pattern);
void Efface_n(char *text);
void changeslash(char *text);
char *inttochar(int n, char *buf);

int fpurge(FILE *stream);
int fclean(char *text, FILE *stream);
char *getsfix(char *buf, int size);
char *getsdyn(char *text, FILE *stream, char stop);
char *tabch_dyn(char **table, int index, FILE *stream, char stop);

/* ------------------------------------------------------------------------
 * entry: raw keys, history, the AZERTY line editor and the entry modes.
 * ---------------------------------------------------------------------- */
int getch(void);

void init_historique_saisie(void);
void ajout_historique(const char *texte);
char *parcours_historique(int pas);

char *nomajloc(char *saisie, int mode_saisie);

int chiffre_lettre(int quitter);
char *nomajloc_des(char *saisie, int quitter);
char *nomajloc_attaque(char *saisie, int quitter);
char *nomajloc_calc(char *saisie, int quitter);
char *nomajloc_interpret_calc(char *saisie, int quitter);
char *nomajloc_gestion_combattant(char *saisie, int quitter);
char *nomajloc_choix_arme(char *saisie, int quitter);

/* ------------------------------------------------------------------------
 * calc: the arithmetic expression evaluator.
 *
 * Expressions hold decimal numbers written with '.' (no sign inside, no
 * exponent), the operators + - * / with * and / first, each applied from
 * left to right, parentheses at any depth, and minus signs in front of a
 * number or a parenthesis.  Every number is read as the nearest double,
 * then narrowed to a single-precision float; every result is rounded to
 * float.  A number beyond the float range reads as infinity (no error),
 * and a result of -0 is given as 0.  An expression holds at most 254
 * characters (an entry line).
 * ---------------------------------------------------------------------- */

/* How evalue_calc ended.  CALC_VALEUR is the one value; CALC_QUITTER and
 * CALC_VIDE are no errors; every code from CALC_TROP_LONGUE on is an error,
 * listed in the order of the checks: the first fault found ends the
 * evaluation, and the faults of shape (incomplete, missing operator,
 * parenthesis closed first) are found in text order. */
enum code_calc {
    CALC_VALEUR = 0,             /* valeur holds the expression's value       */
    CALC_QUITTER = 1,            /* the text begins with a lowercase 'q'      */
    CALC_VIDE = 2,               /* the text is empty                         */
    CALC_TROP_LONGUE = 3,        /* more than 254 characters                  */
    CALC_SYMBOLE_INCONNU = 4,    /* a character that is no number, operator or
                                    parenthesis (the first one in the text)   */
    CALC_PARENTHESES_COMPTES = 5,/* as many '(' as ')' is required            */
    CALC_INCOMPLETE = 6,         /* an operator or a group without an operand:
                                    '5+', '*5', '()', '-'                     */
    CALC_OPERATEUR_MANQUANT = 7, /* two operands side by side: '2(3)'         */
    CALC_PARENTHESE_AVANT = 8,   /* a ')' before its '(': ')('                */
    CALC_DIVISION_PAR_ZERO = 9   /* a divisor equal to 0 or -0                */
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
 * keyboard with nomajloc_interpret_calc(chfunc, quitter): with quitter
 * non-zero a q or Q typed there ends the process with status 0.  Then, by
 * the outcome of evalue_calc on the text:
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
 * from an error here, which is what evalue_calc is for.  chfunc is
 * overwritten by a typed expression and by the parenthesis message. */
float interpret_calc(const char *expression, int quitter);

/* ------------------------------------------------------------------------
 * dice: formulas of dice, parsed, rolled and described.
 *
 * Notation (letters in either case):
 *   NdM        N dice (1 when left out, at most 1000) of M faces (2 to
 *              1000000); d% is d100; dF a Fudge die (-1, 0 or +1).
 *   + - *      between terms and integer constants; '*' before '+' and
 *              '-', left to right otherwise.  Blanks between two terms
 *              add them: "1d20 5" is 1d20+5 (the dice entry mode has no +).
 *   After the faces, in any order, each at most once per term:
 *   !          a die showing its maximum brings one more die, which may
 *              do the same (at most 100 extra dice per term).
 *   rN / roN   a die showing N or less is rolled again until it shows
 *              more (refused when every face would) / once, the new value
 *              kept.
 *   kN khN klN keep the N highest / lowest dice; dN dlN sN drop the N
 *              lowest, dhN the N highest (more than the term's count of
 *              dice is refused).
 *   Last, >=T or >T: the term's value is the number of its kept dice at or
 *              above (above) T instead of their sum, as in dice pools.
 *   Kx in front: the whole formula K times (1 to 1000), one line each.
 *
 * Every face is equally likely.  Dice come from the toolkit's generator
 * (the one Init_srand or des_graine seeds and NbAlea1b uses), several
 * faces from each of its values where they fit (ten d6, six d20); values
 * that would favour some faces are drawn again.  Results are 64-bit; a
 * formula whose result could leave that range is refused as it is read,
 * so nothing ever wraps.
 *
 * A result line, one per repetition (Latin-1, like every toolkit text):
 *   FORMULA " : " DICE " = " TOTAL           e.g.  4d6kh3 : 6 2 (1) 5 = 13
 *   FORMULA " : " DICE " = " COUNT " succès" e.g.  5d10>=8 : 3 9 10 1 8 = 3 succès
 * FORMULA is the text given, without blanks around it nor the "Kx" prefix.
 * DICE lists each term in order, joined by " + ", " - " or " * ": a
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
    TOOLKIT_DES_ECRITURE             /* des_lancer_flux: the stream failed      */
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

/* Parses and rolls a formula.  resultat (taille bytes) receives the lines,
 * separated by '\n', without a final one.  When they do not fit, each line
 * is shortened to FORMULA " : ... = " TOTAL; when even that does not fit,
 * resultat is left empty and TOOLKIT_DES_TAMPON returned (the dice were
 * rolled and *total is set).  total receives the line's total, or the last
 * line's with "Kx".  On a fault nothing is rolled. */
int des_lancer(const char *formule, char *resultat, int taille, long long *total, int *position);

/* The same, each line written to flux with its '\n', already converted
 * for display (as putsacc would), whatever its length: the way to print a
 * roll.  TOOLKIT_DES_ECRITURE when the stream refuses a line. */
int des_lancer_flux(const char *formule, FILE *flux, long long *total, int *position);

/* Smallest, mean and largest result of one repetition, without rolling.
 * Bounds are exact.  The mean is exact (*moyenne_exacte set to 1), except
 * for a term that keeps or drops exploding dice, or keeps or drops among
 * so many dice of so many faces that the exact sum would take long: that
 * term's mean is then estimated from many simulated rolls of a private,
 * fixed-seed generator (*moyenne_exacte set to 0); the toolkit's
 * generator is left untouched either way. */
int des_stats(const char *formule, long long *minimum, double *moyenne, long long *maximum,
              int *moyenne_exacte, int *position);

/* The French text of a status, in Latin-1, without a final full stop:
 * "nombre attendu", "formule vide"... */
const char *des_message(int statut);

/* Seeds the toolkit's generator with a fixed value instead of the clock
 * (instead of Init_srand), so that a run of rolls can be replayed; the
 * same seed gives the same rolls on every platform. */
void des_graine(unsigned int graine);

/* ------------------------------------------------------------------------
 * winshell: Windows console code page and folder queries.
 * ---------------------------------------------------------------------- */
void accent_redir_dos(void);
void annul_accent_redir_dos(void);
char *Local_user(char *buf);
char *Disk_system(char *buf);

#ifdef __cplusplus
}
#endif

#endif /* TOOLKIT_TOOLKIT_H */
