// Keyboard entry: raw keys, the entry history, the AZERTY line editor and
// the entry modes.

#include "toolkit.h"

struct historique_saisie historique;
