// SPDX-License-Identifier: MIT
/* baseline - the floor that the whole-run benchmark measures beamcorr against.
 *
 *   baseline REFLECTIONS BEAM OUTPUT
 *
 * A plain C program that reads the same input as beamcorr (the reflection file
 * and the beam table, each read whole) and writes the same lines to OUTPUT:
 * the header lines up to the NREF line, the count line, the comment lines of
 * the block, one 108-column row for each block position 2 to the count, and
 * the trailer lines, every line ending in CR LF and handed over with one
 * write() of its own. A row is the data line cut or padded to 108 columns:
 * the baseline parses no number and does no look-up, so it is the cost of the
 * input and output alone.
 *
 * Built by bench/run_bench.sh with cc -O2; not part of the CMake build.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char *read_whole(const char *path, size_t *length) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return NULL;
  size_t capacity = 1 << 20, used = 0;
  char *data = malloc(capacity);
  for (;;) {
    if (data == NULL) break;
    if (used == capacity) {
      capacity *= 2;
      char *grown = realloc(data, capacity);
      if (grown == NULL) {
        free(data);
        data = NULL;
        break;
      }
      data = grown;
    }
    ssize_t got = read(fd, data + used, capacity - used);
    if (got < 0) {
      free(data);
      data = NULL;
      break;
    }
    if (got == 0) break;
    used += (size_t)got;
  }
  close(fd);
  *length = used;
  return data;
}

/* The next line of [*cursor, end): sets *line and *length (without LF and a
 * CR before it); returns 0 at the end of the data. */
static int next_line(const char **cursor, const char *end, const char **line, size_t *length) {
  if (*cursor >= end) return 0;
  const char *start = *cursor;
  const char *lf = memchr(start, '\n', (size_t)(end - start));
  const char *stop = lf != NULL ? lf : end;
  *cursor = lf != NULL ? lf + 1 : end;
  if (stop > start && stop[-1] == '\r') --stop;
  *line = start;
  *length = (size_t)(stop - start);
  return 1;
}

static int out_fd;
static char out_line[1024];

static void emit(const char *text, size_t length) {
  memcpy(out_line, text, length);
  out_line[length] = '\r';
  out_line[length + 1] = '\n';
  if (write(out_fd, out_line, length + 2) != (ssize_t)(length + 2)) {
    perror("baseline: write");
    exit(38);
  }
}

static void emit_trimmed(const char *text, size_t length) {
  if (length > 512) length = 512;
  while (length > 0 && text[length - 1] == ' ') --length;
  emit(text, length);
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fputs("usage: baseline REFLECTIONS BEAM OUTPUT\n", stderr);
    return 2;
  }
  size_t size, beam_size;
  char *data = read_whole(argv[1], &size);
  char *beam = read_whole(argv[2], &beam_size);
  out_fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (data == NULL || beam == NULL || out_fd < 0) {
    perror("baseline");
    return 1;
  }
  const char *cursor = data, *end = data + size, *line;
  size_t length;

  /* Header up to and including the NREF line. */
  for (;;) {
    if (!next_line(&cursor, end, &line, &length)) return 24;
    emit_trimmed(line, length);
    if (length >= 4 && memmem(line, length < 512 ? length : 512, "NREF", 4) != NULL) break;
  }

  /* Count line. */
  if (!next_line(&cursor, end, &line, &length)) return 24;
  char field[11] = "          ";
  memcpy(field, line, length < 10 ? length : 10);
  long count = strtol(field, NULL, 10);
  char count_line[16];
  snprintf(count_line, sizeof count_line, "%10ld", count);
  emit(count_line, 10);

  /* Block: comment lines at once, data lines kept for the rows. */
  const char **rows = calloc(count > 0 ? (size_t)count + 1 : 1, sizeof *rows);
  size_t *row_lengths = calloc(count > 0 ? (size_t)count + 1 : 1, sizeof *row_lengths);
  if (rows == NULL || row_lengths == NULL) return 41;
  for (long p = 1; p <= count; ++p) {
    if (!next_line(&cursor, end, &line, &length)) return 24;
    if (length > 0 && line[0] == '#') {
      emit_trimmed(line, length);
    } else {
      rows[p] = line;
      row_lengths[p] = length;
    }
  }

  /* Rows for positions 2 to count, 108 columns each. */
  char row[108];
  for (long p = 2; p <= count; ++p) {
    size_t take = row_lengths[p] < 108 ? row_lengths[p] : 108;
    if (take > 0) memcpy(row, rows[p], take);
    memset(row + take, ' ', 108 - take);
    emit(row, 108);
  }

  /* Trailer. */
  while (next_line(&cursor, end, &line, &length)) emit_trimmed(line, length);

  if (close(out_fd) != 0) return 28;
  free(rows);
  free(row_lengths);
  free(data);
  free(beam);
  return 0;
}
