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

/* Scratch text shared by the toolkit: putsacc, acc (when given it),
 * linux_acc for the window title, Efface_char, chiffre_lettre and the
 * calculator all write it.  Valid only until the next of those calls. */
extern char chfunc[TOOLKIT_CHFUNC_SIZE];

/* Result of the latest allocation made under the Erreur(1) check.  Store
 * the fresh pointer here immediately before calling Erreur. */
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
void Titre(int argc, char *const argv[], const char *titre_fenetre, const char *titre,
           const char *couleurs);
int Pause(void);                  /* "..." then one character; EOF at end    */
void DPause(void);                /* "..." then two characters               */
int Fuck(void);                   /* signature banner, then Pause            */
void Erreur(int type);            /* returns only when ER is non-null        */

/* ------------------------------------------------------------------------
 * text: display conversion, character sets, substrings, stream lines.
 * ---------------------------------------------------------------------- */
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
