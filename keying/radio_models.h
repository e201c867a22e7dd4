// hamlib's own list of radio models, for choosing a radio by name.
#pragma once

#include <string>
#include <vector>

namespace kal {

struct RadioModel {
  int number = 0;
  std::string maker;
  std::string model;
  std::string status;         // hamlib's word on its backend: "Stable", "Beta", ...
  std::string label() const;  // "Icom IC-7300 (3073)"
};

// Silences hamlib's own diagnostics on stderr; called before any other use.
void quietHamlib();

// Every model hamlib knows, sorted by maker, then model name.
const std::vector<RadioModel>& radioModels();

// "Maker Model" of a model number, or "radio model N" when hamlib has none.
std::string radioModelName(int number);

// The models whose label contains every word of `query` (any case).
std::vector<RadioModel> findRadioModels(const std::string& query);

}  // namespace kal
