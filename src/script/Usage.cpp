#include "script/Usage.h"

namespace kw {

namespace {

constexpr const char* commonPart = R"(
  --format FORMAT  text (the default: as the screen and the hardcopy show it)
                   or csv (a header row, then one row per result with the
                   inputs first, numbers in full precision)
  --crlf           end CSV lines in CR LF (RFC 4180) instead of LF
  --input FILE     many cases in one run: a CSV file (- for standard input)
                   whose header names the value columns above without their
                   dashes, in any order; other columns pass through to each
                   row of their case. Not with the value options.
  -h, --help       show this help and exit

Lengths are in one unit of your choice, such as mm. Each value is one number,
read and stored as the prompt reads and stores it (1D3 is 1000).

With --input, a case whose calculation fails gives a row with the error
number, location and name in the columns error, location and error_name
(empty for a case that did not fail), and the run goes on. A line that is no
case (a value that is not a number or is a refused 0, a wrong count of
fields) is named on standard error and ends the run after the rows before it.

Exit status:
  0  the output is complete
  1  the output could not be written, or memory ran out
  2  a bad option or value, or a bad line of --input (nothing after it)
  3  a calculation failed (named on standard error; with --input, in its row)
)";

}  // namespace

std::string subcommandUsage(const std::string& subcommand) {
    if (subcommand == "point")
        return std::string(R"(Usage: kestrelwave point --wavelength W --efl F --distance D --radius R
                         [OPTION]...
  or:  kestrelwave point --input FILE [OPTION]...
The five results of one calculation: the distance to the new beam waist, the
geometrical focus, the focal shift, the distance from the EFL and the new beam
waist radius.

  --wavelength W   wavelength of the laser
  --efl F          effective focal length of the lens
  --distance D     distance from the lens to the beam waist (not 0)
  --radius R       radius of the beam waist (not 0))") +
               commonPart + R"(
Example:
  kestrelwave point --wavelength 0.0006328 --efl 100 --distance 1000 \
    --radius 0.5
  printf 'id,wavelength,efl,distance,radius\na,0.0006328,100,1000,0.5\n' |
    kestrelwave point --input - --format csv
)";
    if (subcommand == "distance-table")
        return std::string(R"(Usage: kestrelwave distance-table --wavelength W --efl F --radius R
                                  --from A --to B --step S [OPTION]...
  or:  kestrelwave distance-table --input FILE [OPTION]...
A table over distances to the beam waist, from A to B in steps of S.

  --wavelength W   wavelength of the laser
  --efl F          effective focal length of the lens
  --radius R       radius of the beam waist (not 0)
  --from A         first distance (not 0)
  --to B           last distance (not 0)
  --step S         interval between the rows (not 0))") +
               commonPart + R"(
Example:
  kestrelwave distance-table --wavelength 0.0006328 --efl 100 --radius 0.5 \
    --from 100 --to 200 --step 25 --format csv
)";
    if (subcommand == "efl-table")
        return std::string(R"(Usage: kestrelwave efl-table --wavelength W --distance D --radius R
                             --from A --to B --step S [OPTION]...
  or:  kestrelwave efl-table --input FILE [OPTION]...
A table over lens EFLs, from A to B in steps of S.

  --wavelength W   wavelength of the laser
  --distance D     distance from the lens to the beam waist (not 0)
  --radius R       radius of the beam waist (not 0)
  --from A         first EFL
  --to B           last EFL
  --step S         interval between the rows (not 0))") +
               commonPart + R"(
Example:
  kestrelwave efl-table --wavelength 0.0006328 --distance 1000 --radius 0.5 \
    --from 50 --to 150 --step 25 --format csv
)";
    return "";
}

}  // namespace kw
