// Not part of the build: the layer check's own test plants this fault to see
// it caught. A host knows nothing of the program it serves.
#include "app/program.h"
