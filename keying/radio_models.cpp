/*
 * Builds a list of every radio model that hamlib's loaded backends report and answers name lookups
 * and word searches against it. The list is built once per process and sorted case-insensitively
 * by maker, then model, then number. quietHamlib runs before the backends load, so building the
 * list prints no diagnostics.
 */
#include "keying/radio_models.h"

#include <hamlib/rig.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sstream>

namespace kal {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// This is the callback for rig_list_foreach, and `data` must point to a std::vector<RadioModel>. A
// null maker or model name becomes an empty string.
int collect(const rig_caps* caps, rig_ptr_t data) {
  auto* models = static_cast<std::vector<RadioModel>*>(data);
  models->push_back(RadioModel{static_cast<int>(caps->rig_model), caps->mfg_name ? caps->mfg_name : "",
                               caps->model_name ? caps->model_name : "", rig_strstatus(caps->status)});
  return 1;  // go on
}

}  // namespace

std::string RadioModel::label() const { return maker + " " + model + " (" + std::to_string(number) + ")"; }

void quietHamlib() {
  static std::once_flag once;
  std::call_once(once, [] { rig_set_debug(RIG_DEBUG_NONE); });
}

const std::vector<RadioModel>& radioModels() {
  // The function-local static is initialised once, even with concurrent first calls. Later calls
  // return the same list without loading the backends again.
  static const std::vector<RadioModel> models = [] {
    quietHamlib();
    std::vector<RadioModel> list;
    rig_load_all_backends();
    rig_list_foreach(collect, &list);
    std::sort(list.begin(), list.end(), [](const RadioModel& a, const RadioModel& b) {
      const std::string la = lower(a.maker), lb = lower(b.maker);
      if (la != lb) return la < lb;
      const std::string ma = lower(a.model), mb = lower(b.model);
      // Two entries whose maker and model differ only in case still get a fixed order, by model
      // number.
      return ma != mb ? ma < mb : a.number < b.number;
    });
    return list;
  }();
  return models;
}

// This is a linear search, and the first match wins.
std::string radioModelName(int number) {
  for (const RadioModel& m : radioModels())
    if (m.number == number) return m.maker + " " + m.model;
  return "radio model " + std::to_string(number);
}

std::vector<RadioModel> findRadioModels(const std::string& query) {
  std::vector<std::string> words;
  std::istringstream in(lower(query));
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<RadioModel> found;
  for (const RadioModel& m : radioModels()) {
    const std::string label = lower(m.label());
    // The label includes the number, so "3073" finds a model by its number. An empty query has no
    // words, so all_of is true and every model is returned.
    if (std::all_of(words.begin(), words.end(),
                    [&](const std::string& w) { return label.find(w) != std::string::npos; }))
      found.push_back(m);
  }
  return found;
}

}  // namespace kal
