// Texts of the receiver's "&Help" and "&About" message boxes.
#pragma once

#include <string>

namespace kal {

inline constexpr const char* kHelpTitle = "HELP notes";
inline constexpr const char* kAboutTitle = "Kalvision";

// The lines joined with a carriage return and line feed, none after the last.
std::string helpText();
std::string aboutText();

// The second Help item: setting the receiver up on a Linux desktop.
inline constexpr const char* kLinuxHelpTitle = "Setting up on Linux";
std::string linuxHelpText();

}  // namespace kal
