#pragma once
// Not part of the build: the layer check's own test plants this fault to see
// it caught.
#include <unistd.h>
