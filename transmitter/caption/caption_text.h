// Reading the caption text: the first field of the caption file.
#pragma once

#include <string>
#include <string_view>

namespace kal {

inline constexpr const char* kCaptionFileName = "TESTPATT.INI";
inline constexpr std::size_t kCaptionMaxChars = 255;

// The first field of a caption file's contents: leading spaces skipped; a
// field starting with a double quote runs to the next double quote (commas and
// line ends belong to it); otherwise it ends at a comma, a line end or an
// end-of-file mark (character 26), with tabs dropped. Cut to 255 characters.
// The bytes are read as UTF-8 when they are valid UTF-8, else as Windows-1252.
std::u32string firstCaptionField(std::string_view bytes);

// The first field of the file at `path`; empty when the file cannot be read.
// `found` (if given) tells whether the file could be read at all.
std::u32string readCaptionFile(const std::string& path, bool* found = nullptr);

}  // namespace kal
