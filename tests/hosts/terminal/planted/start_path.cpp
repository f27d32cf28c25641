// A program whose start script names one function it has and one it lacks.
[[gnu::noinline]] int Placed(int value) {
  return value + 1;
}

int main(int argc, char**) {
  return Placed(argc) == 0;
}
