// Any bytes as the caption file's contents: the first field is cut out and
// decoded (UTF-8 or Windows-1252) without reading past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transmitter/caption/caption_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u32string field = kal::firstCaptionField(bytes);
  if (field.size() > kal::kCaptionMaxChars) std::abort();
  for (const char32_t c : field) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) std::abort();  // not a character
  }
  return 0;
}
