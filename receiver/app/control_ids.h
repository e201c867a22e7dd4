// Control and command ids of the receiver's main dialog. The numbers are fixed:
// every command and notification is dispatched on them.
#pragma once

namespace kal {

enum ControlId : int {
  kIdExit = 402,
  kIdStartSave = 408,
  kIdHelp = 409,
  kIdAbout = 410,
  kIdAdjustInput = 411,
  kIdCloseFile = 413,
  kIdOpenFile = 414,
  kIdFineTuneCaption = 415,
  kIdFineTune = 416,
  kIdFramesSaved = 417,
  kIdHorizontalFilter = 418,
  kIdVerticalInterpolation = 419,
  kIdHalfPixel = 420,
  kIdSmall = 421,
  kIdLarge = 422,
  kIdBrightness = 423,
  kIdContrast = 424,
  kIdNoiseFilter = 425,
  kIdLightFilter = 426,
  kIdMediumFilter = 427,
  kIdHeavyFilter = 428,
  kIdColourBalance = 430,
  kIdSaturation = 431,
  kIdCoarseTuneCaption = 432,
  kIdCoarseTune = 433,
  kIdColourBalanceLabel = 1234,
  kIdSaturationLabel = 2345,
  kIdTuneLabel = 3456,
  kIdNone = 0,  // labels that never change
};

}  // namespace kal
