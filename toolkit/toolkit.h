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
 * ---------------------------------------------------------------------- */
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
