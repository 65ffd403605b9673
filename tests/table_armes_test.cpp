// SPDX-License-Identifier: MIT
// The weapons file and the weapon chooser in process: a sound file read
// whole, every kind of bad file refused with its file, line and key, the
// odds of a weapon by hand, the ranking, and the chooser's line.
#include "table/regles/armes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace table;

constexpr std::string_view sound_file = R"(# Les armes du groupe
[[arme]]
nom = "Épée longue"
type = "mêlée"
degats = "1d8+3"
bonus = 5
degats_deux_mains = "1d10+3"
proprietes = ["polyvalente"]
notes = "Héritée de Tante Berthe"

[[arme]]
nom = "Arc long"
type = "distance"
degats = "1d8+2"
bonus = 6
portee = "45/180"

[[arme]]
nom = "Rapière"
type = "mêlée"
degats = "1d8+3"
bonus = 5
critique = 19

[[arme]]
nom = "Poing"
type = "mêlée"
degats = 1
bonus = 3
portee = 1
)";

// Reads the four weapons of sound_file in file order and numbers them from 1. Integer values such
// as degats = 1 and portee = 1 come back as their text, "1". A weapon without critique keeps it
// empty. Only a weapon with degats_deux_mains gets a prepared two-handed damage: 1d10+3 averages
// 5.5 + 3 = 8.5. Poing's crit mean stays 1.0 because a constant has no dice for the crit form to
// add.
TEST(armes_fichier, reads_every_key) {
    const regles_attaque r;
    // The file name given here is only used to head error messages; the text itself is parsed from
    // memory.
    const auto armes = lire_armes_texte(sound_file, "armes.toml", r);
    ASSERT_EQ(armes.size(), 4u);
    const arme &e = armes[0].a;
    EXPECT_EQ(e.numero, 1);
    EXPECT_EQ(e.nom, "Épée longue");
    EXPECT_EQ(e.type, type_arme::melee);
    EXPECT_EQ(e.degats, "1d8+3");
    EXPECT_EQ(e.bonus, 5);
    EXPECT_EQ(e.degats_deux_mains, "1d10+3");
    EXPECT_EQ(e.proprietes, std::vector<std::string>{"polyvalente"});
    EXPECT_EQ(e.notes, "Héritée de Tante Berthe");
    EXPECT_FALSE(e.critique);
    ASSERT_TRUE(armes[0].deux_mains);
    EXPECT_DOUBLE_EQ(armes[0].deux_mains->normal.moyenne, 8.5);
    EXPECT_EQ(armes[1].a.type, type_arme::distance);
    EXPECT_EQ(armes[1].a.portee, "45/180");
    EXPECT_EQ(armes[2].a.critique, 19);
    EXPECT_EQ(armes[3].a.degats, "1");
    EXPECT_EQ(armes[3].a.portee, "1");
    EXPECT_DOUBLE_EQ(armes[3].degats.critique.moyenne, 1.0);
    // An empty text is a file with no [[arme]] tables: no weapons, and no error.
    EXPECT_TRUE(lire_armes_texte("", "armes.toml", r).empty());
}

TEST(armes_fichier, refuses_bad_files_naming_file_line_and_key) {
    const std::string head = "[[arme]]\nnom = \"Dague\"\ntype = \"mêlée\"\n";
    struct bad_case {
        std::string text;
        std::string message;
    };
    const bad_case cases[] = {
        // clang-format off
        {head + "degats = \"1d4+\"\nbonus = 4\n",
         "armes.toml, ligne 4, clé « degats » : formule « 1d4+ » refusée en position 5 : nombre attendu"},
        {head + "degats = \"1d4-2\"\nbonus = 4\n",
         "armes.toml, ligne 4, clé « degats » : formule « 1d4-2 » : elle peut donner -1, des dégâts sont positifs ou nuls"},
        {head + "degats = \"1d4\"\nbonus = \"4\"\n", "armes.toml, ligne 5, clé « bonus » : un nombre entier est attendu"},
        {head + "degats = \"1d4\"\nbonus = 4000\n", "armes.toml, ligne 5, clé « bonus » : 4000 n'est pas entre -1000 et 1000"},
        {head + "degats = \"1d4\"\nbonus = 4\ncritique = 1\n",
         "armes.toml, ligne 6, clé « critique » : 1 n'est pas entre 2 et 21"},
        {head + "degats = \"1d4\"\nbonus = 4\ncritique = 22\n",
         "armes.toml, ligne 6, clé « critique » : 22 n'est pas entre 2 et 21"},
        {head + "degats = \"1d4\"\nbonus = 4\npoids = 1\n",
         "armes.toml, ligne 6, clé « poids » : clé inconnue (clés permises : nom, type, degats, bonus, degats_deux_mains, "
         "critique, portee, proprietes, notes)"},
        {head + "degats = \"1d4\"\n", "armes.toml, ligne 1, clé « bonus » : manquante dans cette table"},
        {"[[arme]]\nnom = \"Dague\"\ntype = \"melee\"\ndegats = \"1d4\"\nbonus = 4\n",
         "armes.toml, ligne 3, clé « type » : « melee » n'est pas permis (valeurs permises : mêlée, distance)"},
        {"[[arme]]\nnom = \"\"\ntype = \"mêlée\"\ndegats = \"1d4\"\nbonus = 4\n",
         "armes.toml, ligne 2, clé « nom » : le texte est vide"},
        {head + "degats = \"1d4\"\nbonus = 4\nproprietes = \"finesse\"\n",
         "armes.toml, ligne 6, clé « proprietes » : une liste de mots est attendue ([\"finesse\", \"légère\"])"},
        {head + "degats = \"1d4\"\nbonus = 4\nproprietes = [\"finesse\", 3]\n",
         "armes.toml, ligne 6, clé « proprietes » : une liste de mots est attendue ([\"finesse\", \"légère\"])"},
        {head + "degats = [\"1d4\"]\nbonus = 4\n",
         "armes.toml, ligne 4, clé « degats » : un nombre entier ou une formule de dés est attendu"},
        {head + "degats = \"1d4\"\nbonus = 4\ndegats_deux_mains = \"2x1d6\"\n",
         "armes.toml, ligne 6, clé « degats_deux_mains » : formule « 2x1d6 » : une seule formule, sans répétition (x)"},
        {"arme = 3\n", "armes.toml, ligne 1, clé « arme » : une liste de tables [[arme]] est attendue"},
        {"[regles]\nx = 1\n", "armes.toml, ligne 1, clé « regles » : clé inconnue (clés permises : arme)"},
        // clang-format on
    };
    // Only table::Erreur is caught, so any other exception fails the test. Reaching ADD_FAILURE
    // means the bad file was read without complaint.
    const regles_attaque r;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            lire_armes_texte(c.text, "armes.toml", r);
            ADD_FAILURE() << "accepted";
        } catch (const table::Erreur &e) {
            EXPECT_EQ(std::string{e.what()}, c.message);
        }
    }
    // A table header that toml++ checks with an assertion of its own: the
    // parse error, in every build.
    try {
        lire_armes_texte("[[arme]]\nnom = \"Dague\"\n[)]\n", "armes.toml", r);
        ADD_FAILURE() << "accepted";
    } catch (const table::Erreur &e) {
        // rfind(prefix, 0) == 0 is a starts-with test: it only searches from position 0.
        EXPECT_EQ(std::string{e.what()}.rfind("armes.toml, ligne 3 : ", 0), 0u) << e.what();
    }
    // A file that is no TOML: where toml++ stopped, in the message.
    try {
        lire_armes_texte("[[arme]]\nnom = \"Dague\nbonus = 1\n", "armes.toml", r);
        ADD_FAILURE() << "accepted";
    } catch (const table::Erreur &e) {
        EXPECT_EQ(std::string{e.what()}.rfind("armes.toml, ligne 2 : ", 0), 0u) << e.what();
    }
}

// Accented letters belong in texts and comments only; outside them the
// file is refused with its line (toml++ 3.3 reaches an unreachable point on
// some, found by fuzzing), and one with them in texts, comments and
// multi-line texts, after a byte order mark, is read.
TEST(armes_fichier, accents_outside_quotes_are_refused_with_their_line) {
    // Each case gives a file and the line its error must name, or 0 when the file must read as one
    // weapon.
    const regles_attaque r;
    struct accent_case {
        std::string text;
        int line;  // 0: the file is sound
    };
    const std::string weapon = "nom = \"Épée\"\ntype = \"mêlée\"\ndegats = \"1d8\"\nbonus = 1\n";
    const accent_case cases[] = {
        // clang-format off
        {"[[arme]]\nnom = \"Épée\"\ntype = mêlée\ndegats = \"1d8\"\nbonus = 1\n", 3},
        {"[[arme]]\nnDmÊlée = 1\n", 2},
        {"# é\n[[arme]]\n" + weapon + "notes = 1 é\n", 7},
        // A multi-line text with an escaped quote, a line-ending backslash
        // and two quotes of its own before the closing three.
        {"[[arme]]\n" + weapon + "notes = \"\"\"ligne « une »\n\\\"\"\" encore\\\ncontinuée\n\"\"\"\"\"\nportee = 3 ¡\n", 10},
        {"\xEF\xBB\xBF# Les armes, à la main\n[[arme]] # ça\n" + weapon +
             "notes = '''littéral\n« sur deux lignes »'''\nproprietes = ['légère', \"l'\\\"arme\\\"\"]\n",
         0},
        // clang-format on
    };
    // A sound case is read and counted. A bad case must throw an Erreur whose message starts with
    // its line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.line == 0) {
            EXPECT_EQ(lire_armes_texte(c.text, "armes.toml", r).size(), 1u);
            continue;
        }
        try {
            lire_armes_texte(c.text, "armes.toml", r);
            ADD_FAILURE() << "accepted";
        } catch (const table::Erreur &e) {
            EXPECT_EQ(std::string{e.what()}.rfind("armes.toml, ligne " + std::to_string(c.line) + " : ", 0), 0u)
                << e.what();
        }
    }
}

// lire_armes reads from disk. A file that cannot be opened is named by its path, followed by the
// system's reason in French.
TEST(armes_fichier, a_missing_file_is_said_with_its_name) {
    try {
        lire_armes("/nonexistent/armes.toml", regles_attaque{});
        ADD_FAILURE() << "accepted";
    } catch (const table::Erreur &e) {
        EXPECT_EQ(std::string{e.what()},
                  "/nonexistent/armes.toml : ne peut pas être lu : fichier ou dossier introuvable");
    }
}

// Épée: 0.5 × 7.5 + 0.05 × 12 = 4.35. Rapière: 0.45 × 7.5 + 0.1 × 12 = 4.575. Poing: 0.45. The
// crit mean of 12 is 1d8+3+1d8 under the default rules.
TEST(armes_odds, expected_damage_by_hand_and_ranking) {
    const regles_attaque r;
    const auto armes = lire_armes_texte(sound_file, "armes.toml", r);
    // Épée: +5 against 15 hits on 10..20: 10/20 of 7.5 and 1/20 of a crit (12).
    const evaluation e = evaluer(armes[0], 15, r);
    ASSERT_TRUE(e.chance && e.moyenne);
    EXPECT_DOUBLE_EQ(*e.chance, 0.55);
    EXPECT_NEAR(*e.moyenne, 0.5 * 7.5 + 0.05 * 12, 1e-12);
    // Rapière: crits from 19, so 9/20 ordinary and 2/20 crits.
    const evaluation k = evaluer(armes[2], 15, r);
    EXPECT_NEAR(*k.moyenne, 0.45 * 7.5 + 0.1 * 12, 1e-12);
    // Poing: +3 against 15 hits on 12..20: 8/20 of 1 and 1/20 of 1.
    const evaluation p = evaluer(armes[3], 15, r);
    EXPECT_NEAR(*p.moyenne, 9.0 / 20, 1e-12);

    // Melee weapons are ranked by expected damage against 15, highest first: Rapière (4.575), Épée
    // (4.35), Poing (0.45). Arc long is left out as a ranged weapon.
    const auto melee = classer_armes(armes, type_arme::melee, 15, r);
    ASSERT_EQ(melee.size(), 3u);
    EXPECT_EQ(melee[0].numero, 3);
    EXPECT_EQ(melee[1].numero, 1);
    EXPECT_EQ(melee[2].numero, 4);
    const auto distance = classer_armes(armes, type_arme::distance, 15, r);
    ASSERT_EQ(distance.size(), 1u);
    EXPECT_EQ(distance[0].numero, 2);
    // Without a defence: by the mean of a hit, ties in the file's order.
    const auto blind = classer_armes(armes, type_arme::melee, std::nullopt, r);
    // Without a defence the ranking goes by the mean of a hit. Épée and Rapière tie at 7.5 and
    // keep their file order (1 before 3); Poing's 1 comes last.
    EXPECT_EQ(blind[0].numero, 1);
    EXPECT_EQ(blind[1].numero, 3);
    EXPECT_FALSE(blind[0].chance);
    EXPECT_FALSE(blind[0].moyenne);
    EXPECT_DOUBLE_EQ(blind[0].moyenne_touche, 7.5);
}

// The crit means of 1d8+3 under each form: des_doubles adds a 1d8 (7.5 + 4.5 = 12), total_double
// doubles the total (15), and max_plus_jet adds the die's maximum (7.5 + 8 = 15.5).
TEST(armes_odds, crit_forms_of_the_rules_change_the_expectation) {
    struct forme_case {
        DegatsCritiques forme;
        double crit;
    };
    for (const auto &c : {forme_case{DegatsCritiques::des_doubles, 12}, forme_case{DegatsCritiques::total_double, 15},
                          forme_case{DegatsCritiques::max_plus_jet, 15.5}}) {
        regles_attaque r;
        r.degats_critiques = c.forme;
        // The file is read again under each rules because the crit form is applied when the
        // weapons are read, not when they are evaluated.
        const auto armes = lire_armes_texte(sound_file, "armes.toml", r);
        EXPECT_NEAR(*evaluer(armes[0], 15, r).moyenne, 0.5 * 7.5 + 0.05 * c.crit, 1e-12);
    }
}

// The empty line lists the weapons and a bare number shows one weapon's sheet. m or M ranks melee,
// d ranks ranged, a sets the defence and s picks the current weapon. The number after a and s is
// optional.
TEST(armes_ligne, reads_every_command) {
    struct ligne_case {
        const char *ligne;
        commande_armes commande;
        std::optional<int> valeur;
    };
    const ligne_case cases[] = {
        // clang-format off
        {"", commande_armes::liste, std::nullopt},  {"3", commande_armes::fiche, 3},
        {"12", commande_armes::fiche, 12},           {"m", commande_armes::melee, std::nullopt},
        {"M", commande_armes::melee, std::nullopt},  {"d", commande_armes::distance, std::nullopt},
        {"a15", commande_armes::defense, 15},        {"a", commande_armes::defense, std::nullopt},
        {"s2", commande_armes::courante, 2},         {"s", commande_armes::courante, std::nullopt},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ligne);
        const lecture_armes l = lire_commande_armes(c.ligne);
        // The message after << is only evaluated when the assertion fails, which is the only case
        // where erreur is set.
        ASSERT_FALSE(l.erreur) << l.erreur->message;
        EXPECT_EQ(l.saisie->commande, c.commande);
        EXPECT_EQ(l.saisie->valeur, c.valeur);
    }
    struct refus_case {
        const char *ligne;
        int position;
        const char *message;
    };
    // Positions are 1-based and point at the offending character. In "m3" that is the 3 at
    // position 2. In "s99999999" it is where the too-large number starts.
    const refus_case refus[] = {
        {"m3", 2, "caractère inattendu « 3 »"}, {"a1d", 3, "caractère inattendu « d »"},
        {"x", 1, "caractère inattendu « x »"},  {"s99999999", 2, "nombre trop grand"},
        {"3a", 2, "caractère inattendu « a »"},
    };
    for (const auto &c : refus) {
        SCOPED_TRACE(c.ligne);
        const lecture_armes l = lire_commande_armes(c.ligne);
        ASSERT_TRUE(l.erreur);
        EXPECT_EQ(l.erreur->position, c.position);
        EXPECT_EQ(l.erreur->message, c.message);
    }
    // Every example in the help grammar must parse, which keeps the help text in step with the
    // parser.
    for (const forme_saisie &f : grammaire_armes()) {
        SCOPED_TRACE(f.forme);
        EXPECT_FALSE(lire_commande_armes(f.exemple).erreur);
    }
}

}  // namespace
