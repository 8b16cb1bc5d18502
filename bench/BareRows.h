// SPDX-License-Identifier: MIT
/* The bare C reference for the million-row table: see BareRows.c. */
#ifndef KW_BENCH_BARE_ROWS_H
#define KW_BENCH_BARE_ROWS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the distance table's rows for the distances 1, 2, ... rows (the
   wavelength 0.0006328, EFL 100 and waist radius 0.5 of the measurement) to
   the file at path, which is created or emptied. Returns the seconds taken,
   or a negative number when the file cannot be written. */
double bareRowsSeconds(int rows, const char* path);

/* The same rows through a 64 KiB stdio buffer. */
double bareBufferedRowsSeconds(int rows, const char* path);

/* One row's six values as the bare loops compute them, for the distance. */
void bareRowValues(float distance, long double values[6]);

/* The same rows as the distance-table subcommand's CSV: a header, then
   %.9g for the single values and %.21Lg for the two extended ones, through
   a 64 KiB stdio buffer into the file at path. Seconds, or negative when
   the file cannot be written. */
double bareCsvSeconds(int rows, const char* path);

#ifdef __cplusplus
}
#endif

#endif
