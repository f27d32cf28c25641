// Not part of the build: the layer check's own test plants this to see it
// pass. A build tool may see the program and a host both.
#include "app/program.h"
#include "hosts/platform_host.h"
