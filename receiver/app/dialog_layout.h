// The receiver's main dialog: size, caption, and its controls in creation order
// with their places. Buttons, labels and check boxes are placed in dialog units,
// the trackbars directly in pixels.
#pragma once

#include <array>

#include "platform/dialogs/dialog_units.h"
#include "receiver/app/control_ids.h"

namespace kal {

enum class ControlKind { PushButton, Label, CheckBox, HorizontalTrackbar, VerticalTrackbar };

struct ControlPlace {
  int id;  // kIdNone for labels that never change
  ControlKind kind;
  const char* caption;
  Rect place;  // dialog units, or pixels for trackbars
};

inline constexpr const char* kDialogCaption = "Multi-carrier Colour/Monochrome TV receiver (Kalvox)";
inline constexpr Rect kDialogSizeUnits{0, 0, 300, 260};
inline constexpr int kPictureWidth = 288;  // picture area at the client's top left
inline constexpr int kPictureHeight = 192;

inline constexpr std::array<ControlPlace, 23> kDialogControls{{
    {kIdOpenFile, ControlKind::PushButton, "Open file to save", {135, 210, 65, 17}},
    {kIdCloseFile, ControlKind::PushButton, "Close file", {200, 210, 35, 17}},
    {kIdFramesSaved, ControlKind::Label, "0 frames saved", {135, 228, 170, 14}},
    {kIdStartSave, ControlKind::PushButton, "Start save", {235, 210, 45, 17}},
    {kIdCoarseTune, ControlKind::HorizontalTrackbar, "", {255, 195, 192, 27}},
    {kIdCoarseTuneCaption, ControlKind::Label, "----Coarse Tune----", {205, 138, 60, 10}},
    {kIdFineTune, ControlKind::HorizontalTrackbar, "", {0, 195, 192, 27}},
    {kIdFineTuneCaption, ControlKind::Label, "-----Fine Tune-----", {35, 138, 60, 10}},
    {kIdTuneLabel, ControlKind::Label, "0Hz", {135, 125, 30, 10}},
    {kIdNoiseFilter, ControlKind::CheckBox, "Noise filter", {195, 36, 90, 14}},
    {kIdHorizontalFilter, ControlKind::CheckBox, "Filter horizontal pix", {195, 24, 90, 14}},
    {kIdVerticalInterpolation, ControlKind::CheckBox, "Interpolate vertical pix", {195, 12, 90, 14}},
    {kIdHalfPixel, ControlKind::CheckBox, "+ half pixel", {195, 0, 70, 14}},
    {kIdBrightness, ControlKind::VerticalTrackbar, "", {315, 80, 24, 85}},
    {kIdContrast, ControlKind::VerticalTrackbar, "", {365, 80, 25, 85}},
    {kIdNone, ControlKind::Label, "Brightness", {200, 105, 35, 14}},
    {kIdNone, ControlKind::Label, "Contrast", {240, 105, 35, 14}},
    {kIdColourBalance, ControlKind::HorizontalTrackbar, "", {0, 255, 192, 27}},
    {kIdNone, ControlKind::Label, "----Colour Balance----", {25, 178, 80, 10}},
    {kIdColourBalanceLabel, ControlKind::Label, "0", {135, 160, 60, 10}},
    {kIdSaturation, ControlKind::HorizontalTrackbar, "", {0, 315, 192, 27}},
    {kIdNone, ControlKind::Label, "MONO<---------Saturation--------->COLOUR", {0, 218, 130, 10}},
    {kIdSaturationLabel, ControlKind::Label, "100%", {135, 198, 60, 10}},
}};

}  // namespace kal
