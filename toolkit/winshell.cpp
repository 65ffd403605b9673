// Windows shell helpers: console code page and folder queries.

#include "toolkit.h"
