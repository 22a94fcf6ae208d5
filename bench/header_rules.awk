# The header rules of an import, as a short awk program: the yardstick that scripts/bench times
# `vexa-index scan` against (run it under mawk). For every line, its end (LF or CRLF) removed and
# its spaces trimmed at both ends: the codes G81, G88, G85/G86, G70/G71 and G150 at its start,
# the P1..P5 markers anywhere, and the X, Y and Z sizes of a G70/G71 line. Prints the facts.

function size_after(line, axis,    at, rest) {
  at = index(line, axis)
  if (at == 0) return 0
  rest = substr(line, at + 1)
  gsub(/[ \t]/, "", rest)      # blanks count nowhere, not even between digits
  return rest + 0               # the number at the start of the rest
}

{
  line = $0
  sub(/\r$/, "", line)
  sub(/^ +/, "", line)
  sub(/ +$/, "", line)
  if (substr(line, 1, 1) == "G") {
    code = substr(line, 1, 3)
    if (code == "G81") g81 = 1
    if (code == "G88") g88 = 1
    if (code == "G85" || code == "G86") g85g86 = 1
    if (code == "G70" || code == "G71") {
      units = code == "G70" ? "I" : "M"
      x = size_after(line, "X"); y = size_after(line, "Y"); z = size_after(line, "Z")
    }
    if (substr(line, 1, 4) == "G150") {
      open = index(line, "(")
      text = open ? substr(line, open + 1) : line
      sub(/^ +/, "", text)
      sub(/ +$/, "", text)
      description = substr(text, 1, length(text) - 1)
    }
  }
  if (index(line, "P")) {
    for (m = 1; m <= 5; m++) if (index(line, "P" m)) marker[m] = 1
  }
}

END {
  flags = 0
  for (m = 1; m <= 5; m++) if (marker[m]) flags += 2 ^ (m - 1)
  printf "HasG81: %d HasG88: %d HasG85G86: %d HasPFlag: %d\n", g81, g88, g85g86, (flags % 16 > 0)
  printf "UnitsCode: \"%s\" Description: \"%s\" PFlags: %d\n", units, description, flags
  printf "SizeX: %g SizeY: %g SizeZ: %g\n", x, y, z
}
