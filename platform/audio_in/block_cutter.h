// Cuts a stream of samples into blocks of a fixed length, handed on in order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kal {

class BlockCutter {
 public:
  using BlockHandler = std::function<void(std::span<const std::int16_t>)>;

  BlockCutter(std::size_t blockLength, BlockHandler handler);

  // Appends samples; every block that fills is handed to the handler at once.
  void push(std::span<const std::int16_t> samples);
  // Drops a partly filled block (after a device change, say).
  void clear() { fill_ = 0; }
  std::size_t pending() const { return fill_; }

 private:
  std::vector<std::int16_t> block_;
  std::size_t fill_ = 0;
  BlockHandler handler_;
};

}  // namespace kal
