// The options of kalvox channel, read into the simulator's settings.
#pragma once

#include "channel/channel_settings.h"
#include "tools/cli_support.h"

namespace kal {

// The options kalvox channel accepts.
const std::vector<cli::OptionDef>& channelOptionDefs();

// Reads --snr, --shift, --drift, --clock-ppm, --fading, --seed and --band; throws
// cli::CommandError naming the option for a missing or bad value.
channel::ChannelSettings channelSettingsFromArgs(const cli::ParsedArgs& args);

// Checks the settings against the input's sample rate (shift and pass band
// below half of it); throws cli::CommandError naming the option.
void checkChannelSettingsForRate(const channel::ChannelSettings& settings, int sampleRate);

}  // namespace kal
