// SPDX-License-Identifier: MIT
// A command of combat, committed as the program commits it (one
// transaction, the fight read, the copy kept for undo, the fight written),
// and an undo followed by a redo: in a new fight, and in a fight of the same
// size with 10,000 commands of history.  The two should cost the same: undo
// restores the copy kept with the last command, never replays the history.
#include "table/combat.hpp"
#include "table/etat.hpp"

#include "toolkit.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char *roster = R"(
[[personnage]]
nom = "Aldéric"
camp = "PJ"
pv = 1000000
defense = 15
initiative = 2
[[personnage]]
nom = "Gobelin"
camp = "PNJ"
pv = 7
defense = 13
initiative = 2
)";

// A table in a fresh folder: a hero and nine goblins, and `historique`
// commands played (damage and healing in turn).
class Banc {
public:
    explicit Banc(int longueur) {
        char modele[] = "/tmp/table-bench-XXXXXX";
        if (mkdtemp(modele) == nullptr) std::abort();
        dossier_ = modele;
        std::ofstream{dossier_ / "personnages.toml"} << roster;
        personnages_ = table::lire_personnages(dossier_ / "personnages.toml");
        base_ = std::make_unique<table::Base>(dossier_);
        table::Transaction t{*base_};
        jouer(t, "A1");
        jouer(t, "9A2");
        for (int i = 0; i < longueur; ++i) jouer(t, i % 2 == 0 ? "1-3" : "1+3");
        t.valider();
    }
    ~Banc() {
        base_.reset();
        std::error_code ignore;
        fs::remove_all(dossier_, ignore);
    }
    void commande(const char *c) {
        table::Transaction t{*base_};
        jouer(t, c);
        t.valider();
    }

private:
    void jouer(table::Transaction &t, const char *c) {
        (void)table::executer(t, table::lire_commande(c), table::Contexte{regles_, personnages_, etats_});
    }
    fs::path dossier_;
    table::Regles regles_;
    std::vector<table::Personnage> personnages_;
    std::vector<table::EtatDefini> etats_;
    std::unique_ptr<table::Base> base_;
};

void BM_command(benchmark::State &state) {
    Banc banc{static_cast<int>(state.range(0))};
    bool degats = true;
    for (auto _ : state) {
        banc.commande(degats ? "1-1" : "1+1");
        degats = !degats;
    }
    state.SetLabel(std::to_string(state.range(0)) + " commands of history");
}
BENCHMARK(BM_command)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_undo_then_redo(benchmark::State &state) {
    Banc banc{static_cast<int>(state.range(0))};
    banc.commande("1-1");
    for (auto _ : state) {
        banc.commande("p");
        banc.commande("P");
    }
    state.SetLabel(std::to_string(state.range(0)) + " commands of history");
}
BENCHMARK(BM_undo_then_redo)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
