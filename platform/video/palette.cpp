/*
 * Reduces an RGB picture to a palette of at most 256 colours and one index per pixel. Pictures
 * with at most 256 distinct colours keep them exactly. Otherwise pixels are binned into 32768
 * cells of five bits per channel. Boxes of cells are cut at their pixel median until there are 256
 * or none can be cut, and the box means are then refined by two nearest-colour passes.
 */
#include "platform/video/palette.h"

#include <algorithm>
#include <array>
#include <map>

namespace kal {

namespace {

constexpr int kMaxColours = 256;
constexpr int kCells = 1 << 15;

// Red's top five bits go highest: (200, 100, 50) gives 25 << 10 | 12 << 5 | 6 = 25990.
int cellOf(const std::uint8_t* p) { return (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3); }

std::uint32_t argb(int r, int g, int b) {
  return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// The pixels of one cell of the histogram: how many, and the sums of their
// channels (their mean is the colour the cell stands for).
struct Cell {
  std::uint64_t count = 0;
  std::array<std::uint64_t, 3> sum{};
};

// A box of cells, split at its median along its longest side.
struct Box {
  std::vector<int> cells;
  int longest = 0;  // channel
  int extent = 0;

  // Picks the channel whose five-bit coordinates spread widest, and a tie keeps the lower channel.
  // A box with no cells keeps extent -1, which the split loop skips.
  void measure() {
    std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
    for (int c : cells)
      for (int ch = 0; ch < 3; ++ch) {
        const int v = (c >> (10 - 5 * ch)) & 31;
        lo[ch] = std::min(lo[ch], v);
        hi[ch] = std::max(hi[ch], v);
      }
    extent = -1;
    for (int ch = 0; ch < 3; ++ch)
      if (hi[ch] - lo[ch] > extent) {
        extent = hi[ch] - lo[ch];
        longest = ch;
      }
  }
};

}  // namespace

PalettePicture quantizeToPalette(std::span<const std::uint8_t> rgb) {
  const std::size_t pixels = rgb.size() / 3;
  PalettePicture out;
  out.indexes.resize(pixels);

  // Few colours: exact.
  std::map<std::uint32_t, std::uint8_t> exact;
  // Stops once a 257th distinct colour appears, which already rules out the exact path.
  for (std::size_t i = 0; i < pixels && exact.size() <= kMaxColours; ++i) {
    const std::uint8_t* p = &rgb[i * 3];
    exact.emplace(argb(p[0], p[1], p[2]), 0);
  }
  if (exact.size() <= kMaxColours) {
    for (auto& [colour, index] : exact) {
      // The map orders colours by value, so indexes follow ascending colour and fit in a byte.
      index = static_cast<std::uint8_t>(out.palette.size());
      out.palette.push_back(colour);
    }
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* p = &rgb[i * 3];
      out.indexes[i] = exact[argb(p[0], p[1], p[2])];
    }
    return out;
  }

  std::vector<Cell> cells(kCells);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &rgb[i * 3];
    Cell& c = cells[cellOf(p)];
    ++c.count;
    for (int ch = 0; ch < 3; ++ch) c.sum[ch] += p[ch];
  }
  std::vector<Box> boxes(1);
  for (int c = 0; c < kCells; ++c)
    if (cells[c].count) boxes[0].cells.push_back(c);
  boxes[0].measure();
  while (boxes.size() < kMaxColours) {
    // The box with the most pixels among those that can still be split.
    Box* widest = nullptr;
    std::uint64_t most = 0;
    for (Box& b : boxes) {
      if (b.extent <= 0 || b.cells.size() < 2) continue;
      std::uint64_t n = 0;
      for (int c : b.cells) n += cells[c].count;
      // The score is pixels times extent: 100 pixels spanning 10 steps (1000) are cut before 300
      // pixels spanning 3 (900). A box of one cell or zero extent cannot be cut.
      n *= static_cast<std::uint64_t>(b.extent);
      if (n > most) {
        most = n;
        widest = &b;
      }
    }
    if (!widest) break;
    const int shift = 10 - 5 * widest->longest;
    std::sort(widest->cells.begin(), widest->cells.end(),
              [shift](int a, int b) { return ((a >> shift) & 31) < ((b >> shift) & 31); });
    std::uint64_t total = 0;
    for (int c : widest->cells) total += cells[c].count;
    std::uint64_t seen = 0;
    std::size_t split = 1;
    // Cells before split go to the lower box, and split stays in 1..size-1 so both boxes keep a
    // cell. Counts 5, 1, 1, 1 stop at split 1, since 5 * 2 >= 8.
    for (; split < widest->cells.size() - 1; ++split) {
      seen += cells[widest->cells[split - 1]].count;
      if (seen * 2 >= total) break;
    }
    Box upper;
    upper.cells.assign(widest->cells.begin() + std::ptrdiff_t(split), widest->cells.end());
    widest->cells.resize(split);
    // Both halves are measured before upper is appended, because push_back may reallocate boxes
    // and invalidate widest.
    widest->measure();
    upper.measure();
    boxes.push_back(std::move(upper));
  }

  std::vector<std::array<int, 3>> colours;
  for (const Box& b : boxes) {
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t n = 0;
    for (int c : b.cells) {
      n += cells[c].count;
      for (int ch = 0; ch < 3; ++ch) sum[ch] += cells[c].sum[ch];
    }
    std::array<int, 3> colour{};
    // This is a rounded mean: a sum of 7 over 2 pixels gives 4. No box is empty, so n is never
    // zero.
    for (int ch = 0; ch < 3; ++ch) colour[ch] = static_cast<int>((sum[ch] + n / 2) / n);
    colours.push_back(colour);
    out.palette.push_back(argb(colour[0], colour[1], colour[2]));
  }
  // Each cell goes to the palette colour nearest its own mean colour; then
  // each colour moves to the mean of its cells, twice over (k-means steps).
  std::vector<int> occupied;
  for (int c = 0; c < kCells; ++c)
    if (cells[c].count) occupied.push_back(c);
  std::vector<std::uint8_t> cellIndex(kCells);
  constexpr int kRefinements = 2;
  // Rounds 0 and 1 assign cells and then move the colours; round 2 only assigns, so the indexes
  // match the final colours.
  for (int round = 0; round <= kRefinements; ++round) {
    for (int c : occupied) {
      std::array<int, 3> mean{};
      for (int ch = 0; ch < 3; ++ch) mean[ch] = static_cast<int>(cells[c].sum[ch] / cells[c].count);
      int best = 0;
      // This starts above any squared distance, which is at most 3 * 255 * 255 = 195075. A tie
      // keeps the lower index.
      int bestDistance = 1 << 30;
      for (std::size_t k = 0; k < colours.size(); ++k) {
        int d = 0;
        for (int ch = 0; ch < 3; ++ch) d += (mean[ch] - colours[k][ch]) * (mean[ch] - colours[k][ch]);
        if (d < bestDistance) {
          bestDistance = d;
          best = static_cast<int>(k);
        }
      }
      cellIndex[c] = static_cast<std::uint8_t>(best);
    }
    if (round == kRefinements) break;
    std::vector<Cell> members(colours.size());
    for (int c : occupied) {
      Cell& m = members[cellIndex[c]];
      m.count += cells[c].count;
      for (int ch = 0; ch < 3; ++ch) m.sum[ch] += cells[c].sum[ch];
    }
    // A colour that won no cells keeps its previous value.
    for (std::size_t k = 0; k < colours.size(); ++k)
      if (members[k].count)
        for (int ch = 0; ch < 3; ++ch)
          colours[k][ch] = static_cast<int>((members[k].sum[ch] + members[k].count / 2) / members[k].count);
  }
  for (std::size_t k = 0; k < colours.size(); ++k) out.palette[k] = argb(colours[k][0], colours[k][1], colours[k][2]);
  for (std::size_t i = 0; i < pixels; ++i) out.indexes[i] = cellIndex[cellOf(&rgb[i * 3])];
  return out;
}

}  // namespace kal
