/*
 * Turns raw caption file bytes into the caption text. The whole input is decoded as strict UTF-8
 * if it is valid, and otherwise as Windows-1252, one character per byte. The first comma-separated
 * field is then taken, with quotes allowed, and cut to kCaptionMaxChars characters.
 * readCaptionFile reads the file fresh on every call and reports whether it could be opened.
 */
#include "transmitter/caption/caption_text.h"

#include <array>
#include <fstream>
#include <iterator>

namespace kal {

namespace {

// Windows-1252 characters 128..159; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns false at the first invalid sequence, and the caller then discards the partial out. The
// lead byte gives the count of continuation bytes. Stray continuation bytes and leads of 0xF8 and
// above fail.
bool decodeUtf8(std::string_view bytes, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    int extra;
    char32_t c;
    if (b < 0x80) {
      extra = 0;
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, which must be below the size.
    if (i + static_cast<std::size_t>(extra) >= bytes.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((cont & 0xC0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past 0x10FFFF and surrogates. For example, 0xC0 0x80 decodes
    // to 0, which is below kMin[1] = 0x80, so it is rejected.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::u32string decodeText(std::string_view bytes) {
  std::u32string text;
  if (decodeUtf8(bytes, text)) {
    // A byte-order mark is only removed when the input decoded as UTF-8.
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);  // byte-order mark
    return text;
  }
  // One invalid byte makes the whole input Windows-1252. In "caf\xe9 ", the byte 0xE9 expects two
  // continuation bytes but the next byte is a space.
  text.clear();
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    text.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
  }
  return text;
}

}  // namespace

std::u32string firstCaptionField(std::string_view bytes) {
  const std::u32string text = decodeText(bytes);
  std::size_t at = 0;
  while (at < text.size() && text[at] == U' ') ++at;
  std::u32string field;
  if (at < text.size() && text[at] == U'"') {
    const std::size_t close = text.find(U'"', at + 1);
    // A quoted field runs to the next quote, keeping commas and line breaks. Without a closing
    // quote it runs to the end of the text, and anything after the closing quote is ignored.
    field = text.substr(at + 1, close == std::u32string::npos ? std::u32string::npos : close - at - 1);
  } else {
    for (; at < text.size(); ++at) {
      const char32_t c = text[at];
      // A line feed ends the field like a carriage return: files written on
      // this platform end their lines with a line feed alone.
      if (c == U',' || c == U'\r' || c == U'\n' || c == 26) break;
      if (c != U'\t') field.push_back(c);
    }
  }
  // The limit counts decoded characters, not bytes.
  if (field.size() > kCaptionMaxChars) field.resize(kCaptionMaxChars);
  return field;
}

std::u32string readCaptionFile(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  // found is set before the early return, so a missing file reports false together with an empty
  // caption.
  if (found) *found = static_cast<bool>(in);
  if (!in) return {};
  // Only the first field matters; a huge file is read no further than 1 MiB.
  std::string bytes(std::size_t{1} << 20, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Shrinks the buffer to the bytes actually read, so a short file is not padded with zero
  // characters.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return firstCaptionField(bytes);
}

}  // namespace kal
