// Any bytes as a way of keying from the command line: either a method that
// reads back as itself, or a one-line reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keying/key_method.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto method = kal::parseKeyMethod(text, &error);
  if (!method) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (kal::parseKeyMethod(method->text(), nullptr) != method) std::abort();
  return 0;
}
