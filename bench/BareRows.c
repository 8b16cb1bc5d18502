// SPDX-License-Identifier: MIT
/* What a table to a file costs at the least, for the program to be measured
   against: each row computed with the same formulas in x87 extended
   precision, every result stored to single as the model stores it,
   formatted with printf, and written with one write(2), as the program's
   device port writes a row. No checks, no screen, no masks. */
#include "BareRows.h"

#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

// NaN fails both comparisons and is returned unchanged, while an infinity becomes the limit of its
// sign.
static float limited(float value) {
    if (value > 999999.0f) return 999999.0f;
    if (value < -999999.0f) return -999999.0f;
    return value;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

void bareRowValues(float distance, long double values[6]) {
    // The f literals are rounded to single before they widen to extended. With an L suffix they
    // would hold other values, and the last digits of a row could change.
    const long double lambda = 0.0006328f, f = 100.0f, w0 = 0.5f, pi = 3.141592654f;
    const long double d = distance;
    long double rayleigh = w0 * w0;
    rayleigh = rayleigh * pi / lambda;
    // Here rayleigh is about 1241.15. For d = 1 the fraction is -990000 / (9801 + 1540447), about
    // -0.6386, so the waist lies near 99.361. At d = f it is zero and the waist lies at f.
    const float newWaist =
        limited((float)(f + (f * f) * (d - f) / ((d - f) * (d - f) + rayleigh * rayleigh)));
    const float inverse = (float)(1 / f - 1 / d);
    // The test sees the inverse after its store to single. At d = 100 both reciprocals are equal,
    // so the limit stands in for a division by zero; d = 50 gives about -100.
    const float focus = inverse == 0 ? 999999.0f : limited((float)(1 / (long double)inverse));
    long double beam = w0 * pi / lambda;
    beam = beam * beam / (f * f);
    long double waist = 1 - d / f;
    waist = waist * waist / (w0 * w0);
    // The beam term, about 616.18, keeps this sum above zero even at d = f, where the waist term
    // vanishes and the radius is about 0.040285.
    const float inverseSquared = (float)(waist + beam);
    const float radius = limited((float)sqrtl(1 / (long double)inverseSquared));
    values[0] = d;
    values[1] = newWaist;
    values[2] = focus;
    // This difference and the next stay in extended and are not stored to single, which is why the
    // CSV loop prints these two with more digits.
    values[3] = (long double)newWaist - (long double)focus;
    values[4] = (long double)newWaist - f;
    values[5] = radius;
}

double bareRowsSeconds(int rows, const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const double start = now();
    float distance = 1.0f;
    for (int i = 0; i < rows; ++i) {
        long double v[6];
        bareRowValues(distance, v);
        char row[256];
        const int length =
            snprintf(row, sizeof row, "%10.3Lf  %12.4Lf   %12.4Lf  %12.4Lf    %9.4Lf   %10.6Lf\r\n", v[0],
                     v[1], v[2], v[3], v[4], v[5]);
        // A short write counts as a failure, because the rest of the row is not retried.
        if (length <= 0 || write(fd, row, (size_t)length) != length) {
            close(fd);
            return -1;
        }
        // Steps of 1 are exact in a single up to 16777216.
        distance = (float)(v[0] + 1);
    }
    const double seconds = now() - start;
    close(fd);
    return seconds;
}

double bareBufferedRowsSeconds(int rows, const char* path) {
    FILE* out = fopen(path, "w");
    if (out == NULL) return -1;
    static char buffer[65536];
    // The buffer must be set before the first output and must outlive the stream, hence static.
    setvbuf(out, buffer, _IOFBF, sizeof buffer);
    const double start = now();
    float distance = 1.0f;
    for (int i = 0; i < rows; ++i) {
        long double v[6];
        bareRowValues(distance, v);
        fprintf(out, "%10.3Lf  %12.4Lf   %12.4Lf  %12.4Lf    %9.4Lf   %10.6Lf\r\n", v[0], v[1], v[2], v[3],
                v[4], v[5]);
        distance = (float)(v[0] + 1);
    }
    // Closing writes out what the buffer still holds, so it belongs inside the measured time.
    const int failed = fclose(out) != 0;
    const double seconds = now() - start;
    return failed ? -1 : seconds;
}

double bareCsvSeconds(int rows, const char* path) {
    FILE* out = fopen(path, "w");
    if (out == NULL) return -1;
    static char buffer[65536];
    setvbuf(out, buffer, _IOFBF, sizeof buffer);
    const double start = now();
    fputs("distance,new_waist_distance,geometric_focus,focal_shift,distance_from_efl,new_waist_radius\n",
          out);
    float distance = 1.0f;
    for (int i = 0; i < rows; ++i) {
        long double v[6];
        bareRowValues(distance, v);
        // Nine digits identify a single and 21 an x87 extended value, so both can be read back
        // exactly.
        fprintf(out, "%.9g,%.9g,%.9g,%.21Lg,%.21Lg,%.9g\n", (double)v[0], (double)v[1], (double)v[2], v[3],
                v[4], (double)v[5]);
        distance = (float)(v[0] + 1);
    }
    const int failed = fclose(out) != 0;
    const double seconds = now() - start;
    return failed ? -1 : seconds;
}
