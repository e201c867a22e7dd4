// How well a received picture matches the one that was sent, in the parts of
// the 96 x 128 picture that the signal carries. Both pictures are laid out
// alike: rows top-down, pixels as red, green, blue bytes, 96 * 128 * 3 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/picture_signal.h"

namespace kal::quality {

inline constexpr std::size_t kPictureBytes = std::size_t{kSourceWidth} * kSourceHeight * 3;

// The luma band: 2 x 2 blocks of rows 18..89 (carriers 93 down to 58) and
// columns 2..95 (column pairs 47 down to 1).
inline constexpr int kLumaFirstRow = 18;
inline constexpr int kLumaLastRow = 89;
inline constexpr int kFirstSentColumn = 2;
inline constexpr int kLumaBlockRows = (kLumaLastRow - kLumaFirstRow + 1) / 2;  // 36
inline constexpr int kBlockColumns = (kSourceWidth - kFirstSentColumn) / 2;    // 47
// The colour band: rows 22..93, cut into colour blocks of one column pair by
// the 8 rows of one red-difference carrier.
inline constexpr int kColourFirstRow = 22;
inline constexpr int kColourLastRow = 93;
inline constexpr int kColourBlockHeight = 8;
inline constexpr int kColourBlockRows = (kColourLastRow - kColourFirstRow + 1) / kColourBlockHeight;  // 9

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Mean absolute error of each colour component, in 0..255 units.
struct ColourError {
  double red = 0.0, green = 0.0, blue = 0.0;
  double largest() const;
};

// Luma Y = 0.3 R + 0.6 G + 0.1 B of the mean of each 2 x 2 block of the luma
// band, top block row first, left to right within a row (36 x 47 values).
std::vector<double> blockLuma(std::span<const std::uint8_t> picture);

// Pearson correlation of the block lumas of the two pictures; 0 when either
// picture's blocks are all alike (no correlation can be measured).
double lumaCorrelation(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received);

// Mean absolute red, green and blue error over `area` (clipped to the picture).
ColourError meanColourError(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received,
                            const Rect& area);

// The error of each colour block (9 x 47, top first, left to right).
std::vector<ColourError> colourBlockErrors(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received);

struct Comparison {
  double lumaCorrelation = 0.0;
  ColourError meanError;   // over rows 22..89, columns 2..95 (luma and colour both carried)
  ColourError worstBlock;  // the colour block of the largest single component error
};

// Everything above at once. Every function throws std::invalid_argument
// unless both pictures hold kPictureBytes bytes.
Comparison comparePictures(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received);

}  // namespace kal::quality
