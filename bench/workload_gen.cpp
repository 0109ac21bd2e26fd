// SPDX-License-Identifier: MIT
// workload_gen - writes a whole-run workload for beamcorr into a folder.
//
//   workload_gen [--plain | --mixed] RECORDS ENTRIES FOLDER [SEED]
//
// FOLDER/bench.fos   a reflection file: five header lines (the last holds
//                    NREF), the count line, RECORDS data lines, three trailer
//                    lines;
// FOLDER/bench.beam  an incident-beam table of ENTRIES lines "key factor",
//                    keys rising from 0.5 to 2.0 (wavelengths in Angstrom),
//                    factors a smooth spectrum between about 0.5 and 2.5;
// FOLDER/dialogue.txt the three names (bench.fos, bench.beam, bench.out), so
//                    that `beamcorr < dialogue.txt` run inside FOLDER does the
//                    whole job.
//
// Magnitudes follow a real data set: indices -60..60, Fobs up to 2000,
// phases -180..180, intensities from 0.1 to 1E7 (so both forms of the general
// field occur), lookup wavelengths 0.45..2.10 (some below and above the
// table). The same seed gives the same files, byte for byte, on every
// platform: the generator uses its own integer random source and writes every
// number from integers.
//
// --plain (the default) writes every value after one blank and each beam
// entry on a line of its own. --mixed writes the layouts that hand-edited and
// exported files show, with the same kinds of values: between values a single
// blank, runs of blanks, tabs, runs of blanks and tabs, or a comma with or
// without blanks around it; some lines indented, some with blanks or a tab
// behind their last value. A block line stays one line of ten values (the
// block is read line by line), but about one beam entry in ten is split, its
// factor on the next line, indented; about one beam line in three carries
// further columns after the factor (which the reader passes over), so beam
// lines hold 1 to 10 values.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast and the same everywhere.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform integer in [low, high].
  std::int64_t between(std::int64_t low, std::int64_t high) {
    auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(next() % span);
  }
};

void appendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Appends scaled / 10^decimals with exactly `decimals` digits after the point.
void appendFixed(std::string& out, std::int64_t scaled, int decimals) {
  if (scaled < 0) {
    out += '-';
    scaled = -scaled;
  }
  std::int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  appendInteger(out, scaled / unit);
  out += '.';
  std::string fraction;
  appendInteger(fraction, scaled % unit);
  out.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
  out += fraction;
}

// What stands between two values, at the start and at the end of a line.
struct Layout {
  bool mixed;
  void separator(std::string& out, Random& random) const {
    if (!mixed) {
      out += ' ';
      return;
    }
    const std::int64_t pick = random.between(0, 99);
    if (pick < 45) out += ' ';
    else if (pick < 60) out.append(static_cast<std::size_t>(random.between(2, 8)), ' ');
    else if (pick < 70) out += '\t';
    else if (pick < 75) out += random.between(0, 1) != 0 ? " \t" : "\t  ";
    else if (pick < 87) out += ", ";
    else if (pick < 94) out += ',';
    else out += " , ";
  }
  void indent(std::string& out, Random& random) const {
    if (mixed && random.between(0, 3) == 0) out.append(static_cast<std::size_t>(random.between(1, 6)), ' ');
  }
  void lineEnd(std::string& out, Random& random) const {
    if (mixed) {
      const std::int64_t pick = random.between(0, 9);
      if (pick == 0) out.append(static_cast<std::size_t>(random.between(1, 4)), ' ');
      else if (pick == 1) out += '\t';
    }
    out += '\n';
  }
};

bool writeFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

std::string reflectionFile(std::int64_t records, Random& random, const Layout& layout) {
  std::string out;
  out.reserve(static_cast<std::size_t>(records) * 80 + 512);
  out += "TITLE   synthetic Laue data set for the whole-run benchmark\n";
  out += "CELL    79.100  79.100  37.900  90.000  90.000  90.000\n";
  out += "SPGR    P 43 21 2\n";
  out += "RANGE   lambda 0.45 to 2.10 A\n";
  out += "NREF    reflection count on the next line\n";
  std::string count;
  appendInteger(count, records);
  out.append(count.size() < 10 ? 10 - count.size() : 0, ' ');
  out += count;
  out += "  reflections\n";
  for (std::int64_t i = 0; i < records; ++i) {
    layout.indent(out, random);
    appendInteger(out, random.between(-60, 60));
    layout.separator(out, random);
    appendInteger(out, random.between(-60, 60));
    layout.separator(out, random);
    appendInteger(out, random.between(0, 40));
    if (layout.mixed) layout.separator(out, random);
    else out += "  ";
    appendFixed(out, random.between(50, 200000), 2);  // Fobs
    layout.separator(out, random);
    appendFixed(out, random.between(-18000, 18000), 2);  // phase
    layout.separator(out, random);
    appendFixed(out, random.between(10, 5000), 2);  // sigma
    layout.separator(out, random);
    // Intensity: a spread over seven decades, as measured data has.
    std::int64_t decade = random.between(0, 7);
    std::int64_t mantissa = random.between(100, 999);
    std::int64_t intensity = mantissa;
    for (std::int64_t d = 0; d < decade; ++d) intensity *= 10;
    appendFixed(out, intensity, 3);
    layout.separator(out, random);
    appendFixed(out, random.between(4500, 21000), 4);  // lambda, the lookup key
    layout.separator(out, random);
    appendFixed(out, random.between(10000, 600000), 4);  // 2theta
    layout.separator(out, random);
    appendFixed(out, random.between(0, 1000), 3);  // weight
    layout.lineEnd(out, random);
  }
  out += "END\n";
  out += "# corrected with a synthetic incident-beam spectrum\n";
  out += "# generated by workload_gen\n";
  return out;
}

std::string beamFile(std::int64_t entries, Random& random, const Layout& layout) {
  std::string out;
  out.reserve(static_cast<std::size_t>(entries) * 20);
  for (std::int64_t i = 0; i < entries; ++i) {
    // Key in millionths: 0.5 to 2.0, rising, at least one millionth apart
    // while entries stay below 1.5 million.
    std::int64_t key = 500000 + (1500000 * i) / (entries > 1 ? entries - 1 : 1);
    // Factor in ten-thousandths: a hump peaking near 1.0 A, plus noise.
    std::int64_t offset = key - 1000000;
    std::int64_t hump = 25000 - (offset * offset) / 50000000;
    if (hump < 500) hump = 500;
    std::int64_t factor = hump + random.between(-200, 200);
    if (!layout.mixed) {
      appendFixed(out, key, 6);
      out += "  ";
      appendFixed(out, factor, 4);
      out += '\n';
      continue;
    }
    layout.indent(out, random);
    appendFixed(out, key, 6);
    if (random.between(0, 9) == 0) {  // the factor on the next line
      layout.lineEnd(out, random);
      out.append(static_cast<std::size_t>(random.between(1, 8)), ' ');
    } else {
      layout.separator(out, random);
    }
    appendFixed(out, factor, 4);
    if (random.between(0, 2) == 0) {  // further columns: a width and counts
      const std::int64_t columns = random.between(1, 8);
      for (std::int64_t c = 0; c < columns; ++c) {
        layout.separator(out, random);
        appendFixed(out, random.between(0, 99999), 3);
      }
    }
    layout.lineEnd(out, random);
  }
  return out;
}

bool parseCount(std::string_view text, std::int64_t& value) {
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Layout layout{false};
  if (argc > 1 && (std::string_view(argv[1]) == "--plain" || std::string_view(argv[1]) == "--mixed")) {
    layout.mixed = std::string_view(argv[1]) == "--mixed";
    --argc;
    ++argv;
  }
  std::int64_t records = 0;
  std::int64_t entries = 0;
  std::int64_t seed = 20240607;
  if ((argc != 4 && argc != 5) || !parseCount(argv[1], records) || !parseCount(argv[2], entries) ||
      (argc == 5 && !parseCount(argv[4], seed)) || entries >= 1500000) {
    std::fputs("usage: workload_gen [--plain | --mixed] RECORDS ENTRIES FOLDER [SEED]\n", stderr);
    return 2;
  }
  std::string folder = argv[3];
  Random random{static_cast<std::uint64_t>(seed)};
  std::string reflections = reflectionFile(records, random, layout);
  std::string beam = beamFile(entries, random, layout);
  if (!writeFile(folder + "/bench.fos", reflections) || !writeFile(folder + "/bench.beam", beam) ||
      !writeFile(folder + "/dialogue.txt", "bench.fos\nbench.beam\nbench.out\n")) {
    std::perror("workload_gen");
    return 1;
  }
  return 0;
}
