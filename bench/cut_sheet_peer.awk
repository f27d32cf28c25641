# The cut sheets' text in plain awk, the yardstick for quad3's own: each
# argument a frequency in MHz, each length the formula in double precision
# and printf's rounding. Where quad3 rounds each step to a single and the
# printed digits halves up, this gets a last digit one off now and then
# (bench/README.md counts them).
BEGIN {
  titles = "                     wire length        quarter (side)     hole from centre"
  units = "                     feet    metres      feet    metres      feet    metres"
  for (i = 1; i < ARGC; i++) {
    wave = 1005 / ARGV[i]
    printf "%sThree-element cubical quad for %s MHz\n%s\n%s\n", (i > 1 ? "\n" : ""), ARGV[i], titles, units
    row("reflector", wave * 105 / 100); row("driven element", wave); row("director", wave * .95)
  }
}
function row(name, wire,   side) { side = wire / 4; printf "%-15s%s%s%s\n", name, cut(wire), cut(side), cut(sqrt(side * side / 2)) }
function cut(feet) { return sprintf("    %6.1f   %7.3f", feet, feet * 0.3048) }
