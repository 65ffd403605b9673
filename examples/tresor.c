/* SPDX-License-Identifier: MIT */
/*
 * tresor — rolls a treasure and shares it out.
 *
 *   tresor [--graine N] FORMULE [PARTAGE...]
 *
 * Rolls FORMULE, a dice formula such as 3d6*10, and shows its line; then
 * works out each PARTAGE, an operation written after the total ("/4",
 * "-20", "*2/3"), with the toolkit's evaluator.  Without PARTAGE on the
 * command line the shares come from standard input: typed at the keyboard
 * on the unshifted top row (q to finish), or one a line from a pipe or a
 * file.  --graine N replays the same roll.
 *
 * A C tool on the toolkit: dice (des_lancer), the evaluator with its
 * errors told apart from its values (evalue_calc), the expression entry
 * mode, heap lines (getsdyn) and the display conversion (putsacc, acc).
 * This file is saved in UTF-8: its accented letters, dashes and ellipses
 * pass through putsacc unchanged.
 *
 * Exit status: 0; 2 for a refused formula or option.
 */
#include <tirandelle/toolkit.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Room for the roll of a treasure: its lines are shortened past this. */
enum { LIGNE_JET = 512 };

static void usage(void) { fputs("Usage : tresor [--graine N] FORMULE [PARTAGE...]\n", stderr); }

/* A message of the toolkit (Latin-1) or of this file (UTF-8) on standard
 * error, converted as the terminal needs it. */
static void erreur(const char *debut, const char *message) {
    char converti[TOOLKIT_CHFUNC_SIZE]; /* acc converts into 4096 bytes at most */
    fprintf(stderr, "tresor : %s%s\n", debut, acc(message, converti));
}

/* Works out "(TOTAL)PARTAGE" and shows the value, or the evaluator's
 * message in French: an error is told apart from every value, 12345678
 * included.  "80 /4 = 20", "80 /0 → Erreur: Division par 0 !!!". */
static void partager(long long total, const char *partage) {
    char expression[TOOLKIT_LIGNE_SIZE + 32];
    struct resultat_calc r;

    snprintf(expression, sizeof expression, "(%lld)%s", total, partage);
    printf("%lld %s ", total, partage);
    if (evalue_calc(expression, &r)->code == CALC_VALEUR) {
        printf("= %g\n", r.valeur);
    } else {
        putsacc("→ ");
        putsacc(r.message); /* Latin-1 from the toolkit, converted here */
        putchar('\n');
    }
}

/* The shares typed at the keyboard, in the expression entry mode: digits
 * from the unshifted top row, ":" for "/", "=" for "+".  q is handed back
 * (quitter 0), so the tool ends its own way. */
static void partages_au_clavier(long long total) {
    char ligne[TOOLKIT_LIGNE_SIZE];

    for (;;) {
        putsacc("Partage, par exemple /4 (q pour finir) : ");
        nomajloc_interpret_calc(ligne, 0);
        if (ligne[0] == 'q') return;
        if (ligne[0] != '\0') partager(total, ligne);
    }
}

/* The shares of a pipe or a file, one a line, each in a heap block. */
static void partages_du_flux(long long total, FILE *flux) {
    for (;;) {
        char *ligne = getsdyn(NULL, flux, 0);
        const int fin = ligne[0] == '\0' && feof(flux);

        ligne[strcspn(ligne, "\r")] = '\0';
        if (ligne[0] != '\0') partager(total, ligne);
        free(ligne);
        if (fin) return;
    }
}

int main(int argc, char *argv[]) {
    char jet[LIGNE_JET];
    long long total = 0;
    int position = 0;
    int statut;
    int i = 1;

    if (argc > 2 && strcmp(argv[1], "--graine") == 0) {
        char *fin;
        const unsigned long graine = strtoul(argv[2], &fin, 10);
        if (*argv[2] == '\0' || *fin != '\0') {
            erreur("graine incorrecte : ", argv[2]);
            return 2;
        }
        des_graine((unsigned int)graine);
        i = 3;
    } else {
        Init_srand();
    }
    if (i >= argc) {
        usage();
        return 2;
    }

    statut = des_lancer(argv[i], jet, sizeof jet, &total, &position);
    if (statut != TOOLKIT_DES_OK) {
        char debut[64];
        snprintf(debut, sizeof debut, "formule refusée en position %d : ", position);
        erreur(debut, des_message(statut));
        return 2;
    }
    putsacc("Trésor — ");
    putsacc(jet);
    putchar('\n');

    if (i + 1 < argc) {
        for (++i; i < argc; ++i) partager(total, argv[i]);
    } else if (isatty(0)) {
        partages_au_clavier(total);
    } else {
        partages_du_flux(total, stdin);
    }
    return fin_sortie("tresor"); /* 1, said on standard error, when the output was lost */
}
