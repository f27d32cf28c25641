#pragma once
// Not part of the build: the layer check's own test plants this fault to see
// it caught. A terminal's sequence row has no place in the PC model.
constexpr struct {
  const char* form;
  int scanCode;
} kPlantedRow = {"[A", 72};
