// Placeholder until the decoder lands: compressed entries are not expanded yet.
#include "expand.h"

int ExpandEntry(unsigned long, unsigned long, unsigned long, const char*) { return 1; }
