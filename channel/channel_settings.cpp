/*
 * Keeps each fading condition's enum value, name and profile in one table, which all three lookups
 * scan in order. An enum value missing from the table gets the zero profile and the name "none",
 * so it behaves like no fading.
 */
#include "channel/channel_settings.h"

namespace kal::channel {

namespace {

struct FadingEntry {
  Fading fading;
  const char* name;
  FadingProfile profile;
};

constexpr FadingEntry kFadings[] = {
    {Fading::None, "none", {0.0, 0.0}},
    {Fading::Good, "good", {0.5e-3, 0.1}},
    {Fading::Moderate, "moderate", {1.0e-3, 0.5}},
    {Fading::Poor, "poor", {2.0e-3, 1.0}},
};

}  // namespace

FadingProfile fadingProfile(Fading fading) {
  for (const FadingEntry& e : kFadings) {
    if (e.fading == fading) return e.profile;
  }
  return {};
}

std::optional<Fading> fadingByName(std::string_view name) {
  for (const FadingEntry& e : kFadings) {
    // The match is exact and case-sensitive: "Good" or " good" gives nullopt.
    if (name == e.name) return e.fading;
  }
  return std::nullopt;
}

const char* fadingName(Fading fading) {
  for (const FadingEntry& e : kFadings) {
    if (e.fading == fading) return e.name;
  }
  return "none";
}

}  // namespace kal::channel
