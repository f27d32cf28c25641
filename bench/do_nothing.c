/* The floor under the cut sheets' memory: a program that takes the same
 * arguments and does nothing with them, so that what the kernel and the
 * loader cost any program is not counted as the sheets'. */
int main(void) {
  return 0;
}
