// Calculator: the arithmetic expression evaluator.

#include "toolkit.h"
