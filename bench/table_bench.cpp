// SPDX-License-Identifier: MIT
// A command of combat, committed as the program commits it (one
// transaction, the fight read, the copy kept for undo, the fight written),
// and an undo followed by a redo: in a new fight, and in a fight of the same
// size with 10,000 and 100,000 commands of history.  They should cost the
// same: undo restores the copy kept with the last command, never replays
// the history.  And a command as one run of `combat 1-1` makes it, the
// database opened for it and closed: opening reads only the pages it needs,
// whatever the file's size.
#include "table/regles/combat.hpp"
#include "table/base/etat.hpp"

#include "table_fixture.hpp"
#include "toolkit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A table in a fresh folder: a hero and nine goblins, and `historique`
// commands played (damage and healing in turn).
class Banc {
public:
    explicit Banc(int longueur)
        : table_{"table-bench",
                 {.personnages = testsupport::roster(
                      {testsupport::avec_pv(testsupport::alderic, "1000000"), testsupport::gobelin})}} {
        table::Transaction t{*table_.base};
        table_.jouer(t, "A1");
        table_.jouer(t, "9A2");
        for (int i = 0; i < longueur; ++i) table_.jouer(t, i % 2 == 0 ? "1-3" : "1+3");
        t.valider();
    }
    void commande(const char *c) { (void)table_(c); }
    // The database opened again, as by a new run of the program.
    void rouvrir() {
        table_.base.reset();
        table_.base = std::make_unique<table::Base>(table_.dossier.path());
    }

private:
    testsupport::table_locale table_;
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
BENCHMARK(BM_command)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_open_then_command(benchmark::State &state) {
    Banc banc{static_cast<int>(state.range(0))};
    bool degats = true;
    for (auto _ : state) {
        banc.rouvrir();
        banc.commande(degats ? "1-1" : "1+1");
        degats = !degats;
    }
    state.SetLabel(std::to_string(state.range(0)) + " commands of history");
}
BENCHMARK(BM_open_then_command)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_undo_then_redo(benchmark::State &state) {
    Banc banc{static_cast<int>(state.range(0))};
    banc.commande("1-1");
    for (auto _ : state) {
        banc.commande("p");
        banc.commande("P");
    }
    state.SetLabel(std::to_string(state.range(0)) + " commands of history");
}
BENCHMARK(BM_undo_then_redo)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
