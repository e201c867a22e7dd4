// Any bytes as a way of keying from the command line: either a spec that
// reads back as itself, or a one-line reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keying/key_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto spec = kal::parseKeySpec(text, &error);
  if (!spec) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (kal::parseKeySpec(spec->text(), nullptr) != spec) std::abort();
  return 0;
}
