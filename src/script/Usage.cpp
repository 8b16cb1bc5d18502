// SPDX-License-Identifier: MIT
#include "script/Usage.h"

namespace kw {

namespace {

// Builds the --help text of a subcommand from its own synopsis and value options, the shared texts
// and its own example. The shared texts each start with a line end, which closes the line before
// or leaves a blank one. This one stops without a line end, so that a table can go on with its own
// sentence about a 0 on the way. The half-step rule by numbers: from 0 to 10 by 4, the row at 12
// is 2 beyond, exactly half a step, and is kept; by 3 it is more than 1.5 beyond, so the rows end
// at 9.
constexpr const char* tableWords = R"(
The rows run from A by S while they are at most half a step beyond B, so the
last row can lie beyond B (--from 0 --to 10 --step 4 ends at 12). S must point
from A towards B; A equal to B gives one row.)";

// Has to follow the subcommand's value options, because "the value columns above" points at them.
// As an example of M2*W, the caustic usage's wavelength 0.001064 with M2 1.3 propagates as
// 0.0013832.
constexpr const char* commonPart = R"(
  --m2 M           beam quality factor M2 of the laser, at least 1 (1 when not
                   given): the beam propagates as a Gaussian of wavelength M2*W
  --format FORMAT  text (the default: as the screen and the hardcopy show it)
                   or csv (a header row, then one row per result with the
                   inputs first, numbers in full precision)
  --crlf           end CSV lines in CR LF (RFC 4180) instead of LF
  --input FILE     many cases in one run: a CSV file (- for standard input)
                   whose header names the value columns above without their
                   dashes, in any order (m2 may be left out: 1); other
                   columns pass through to each row of their case. Not with
                   the value options.
  -h, --help       show this help and exit
)";

// The exit statuses are typed as text and do not follow the exitStatus constants that
// runSubcommand returns, so a change to those needs one here too.
constexpr const char* commonNotes = R"(
Lengths are in one unit of your choice, such as mm. Each value is one number,
read and stored as the prompt reads and stores it (1D3 is 1000). Signs: a
distance to the beam waist is positive for a waist in front of the lens, the
distances to the new waist and to the geometrical focus are positive behind
it, an EFL is positive for a converging lens and negative for a diverging one.

With --input, a case whose calculation fails gives a row with the error
number, location and name in the columns error, location and error_name
(empty for a case that did not fail), and the run goes on. A line that is no
case (a value that is not a number or is refused, a step that points away
from the end, a wrong count of fields) is named on standard error and ends
the run after the rows before it. A text table of a batch is headed by its
parameters as the hardcopy prints them.

Exit status:
  0  the output is complete
  1  the output could not be written, or memory ran out
  2  a bad option or value, or a bad line of --input (nothing after it)
  3  a calculation failed (named on standard error; with --input, in its row)
)";

}  // namespace

// The name has to match exactly. In each branch the first literal is wrapped in std::string so
// that the + signs join text; two literals or character pointers cannot be added.
std::string subcommandUsage(const std::string& subcommand) {
    // The literals are raw, so the \n and the backslashes at line ends in the example are printed
    // as they stand, for the user's shell and printf to read. A literal ends at a parenthesis
    // followed by a quote. The paraxial bound for the example is 2*1*0.0006328/pi, about 0.0004,
    // far below its radius of 0.5.
    if (subcommand == "point")
        return std::string(R"(Usage: kestrelwave point --wavelength W --efl F --distance D --radius R
                         [OPTION]...
  or:  kestrelwave point --input FILE [OPTION]...
The five results of one calculation: the distance to the new beam waist, the
geometrical focus, the focal shift, the distance from the EFL and the new beam
waist radius; then the output beam: the new Rayleigh range, the depth of
focus, the divergence (radians), the beam radius at the lens and whether the
paraxial model holds (both waists at least 2*M2*W/pi).

  --wavelength W   wavelength of the laser
  --efl F          focal length of the lens (EFL; + converging, - diverging)
  --distance D     distance from the lens to the beam waist (+ in front of the
                   lens, - behind it; not 0)
  --radius R       radius of the beam waist (not 0))") +
               commonPart + commonNotes + R"(
Example:
  kestrelwave point --wavelength 0.0006328 --efl 100 --distance 1000 \
    --radius 0.5
  printf 'id,wavelength,efl,distance,radius\na,0.0006328,100,1000,0.5\n' |
    kestrelwave point --input - --format csv
)";
    // The added sentence starts with a blank because it continues the last line of tableWords. The
    // example gives five rows, from 100 to 200; a row at 225 would be 25 beyond the end, more than
    // the 12.5 allowed.
    if (subcommand == "distance-table")
        return std::string(R"(Usage: kestrelwave distance-table --wavelength W --efl F --radius R
                                  --from A --to B --step S [OPTION]...
  or:  kestrelwave distance-table --input FILE [OPTION]...
A table over distances to the beam waist, from A to B in steps of S; with
--format csv each row also carries the output beam.

  --wavelength W   wavelength of the laser
  --efl F          focal length of the lens (EFL; + converging, - diverging)
  --radius R       radius of the beam waist (not 0)
  --from A         first distance (+ in front of the lens; not 0)
  --to B           last distance (not 0)
  --step S         interval between the rows (not 0))") +
               commonPart + tableWords + R"( A distance of 0 on the way is
replaced by 0.000001.
)" + commonNotes +
               R"(
Example:
  kestrelwave distance-table --wavelength 0.0006328 --efl 100 --radius 0.5 \
    --from 100 --to 200 --step 25 --format csv
)";
    // The EFL is the swept value here, so --efl is not among the options. A range such as -50 to
    // 50 by 25 passes through 0, the case the added sentence covers.
    if (subcommand == "efl-table")
        return std::string(R"(Usage: kestrelwave efl-table --wavelength W --distance D --radius R
                             --from A --to B --step S [OPTION]...
  or:  kestrelwave efl-table --input FILE [OPTION]...
A table over lens EFLs, from A to B in steps of S; with --format csv each row
also carries the output beam.

  --wavelength W   wavelength of the laser
  --distance D     distance from the lens to the beam waist (+ in front of the
                   lens, - behind it; not 0)
  --radius R       radius of the beam waist (not 0)
  --from A         first EFL (+ converging, - diverging)
  --to B           last EFL
  --step S         interval between the rows (not 0))") +
               commonPart + tableWords + R"( An EFL of 0 on the way is replaced
by 0.000001.
)" + commonNotes +
               R"(
Example:
  kestrelwave efl-table --wavelength 0.0006328 --distance 1000 --radius 0.5 \
    --from 50 --to 150 --step 25 --format csv
)";
    // Only a line end follows tableWords here, with no sentence about 0, because position 0 is
    // allowed: it is the lens. The example's 0 to 200 by 10 gives 21 rows.
    if (subcommand == "caustic")
        return std::string(R"(Usage: kestrelwave caustic --wavelength W --efl F --distance D --radius R
                           --from A --to B --step S [OPTION]...
  or:  kestrelwave caustic --input FILE [OPTION]...
The beam along the axis behind the lens: at each position from A to B in steps
of S, the beam radius and the radius of curvature of the wavefront (+ where
the beam diverges, - where it converges, 999999 at the waist, where it is
flat), from the complex beam parameter of the embedded Gaussian.

  --wavelength W   wavelength of the laser
  --efl F          focal length of the lens (EFL; + converging, - diverging)
  --distance D     distance from the lens to the beam waist (+ in front of the
                   lens, - behind it; not 0)
  --radius R       radius of the beam waist (not 0)
  --from A         first position behind the lens (0 is the lens; not negative)
  --to B           last position (not negative)
  --step S         interval between the rows (not 0))") +
               commonPart + tableWords + R"(
)" + commonNotes +
               R"(
Example:
  kestrelwave caustic --wavelength 0.001064 --efl 100 --distance 1000 \
    --radius 2 --m2 1.3 --from 0 --to 200 --step 10 --format csv
)";
    // runSubcommand looks the name up before it asks for the usage, so each calculation known
    // there needs a branch above. Without one its --help would write nothing and still end with
    // status 0.
    return "";
}

}  // namespace kw
