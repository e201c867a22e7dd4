// kalcast's command line: the picture source, the crawl and the sound output
// to start with, so that the transmitter can also run unattended.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "keying/key_method.h"

namespace kal {

struct KalcastOptions {
  QString video;                 // video file or still picture to open at start
  bool camera = false;           // start with the camera
  QString cameraInput;           // FORMAT:URL of the camera input ("" = v4l2 /dev/video0)
  bool crawl = false;            // caption crawl on from the start
  bool play = false;             // start stepping the video
  QString output;                // WAV file to write instead of playing
  bool fast = false;             // write the file as fast as pictures are made
  std::int64_t periods = 0;      // stop after this many picture periods (0: run on)
  QString saveGrabs;             // folder to save every grabbed picture in
  bool noSound = false;          // do not open the sound device
  QString device;                // output device (description or id); "" = the default
  bool listDevices = false;      // print the output devices and end
  bool fit = false;              // keep the source's aspect in the picture area
  std::optional<KeyMethod> key;  // key the transmitter while sending
  int keyLeadMs = 200;           // keyed this long before the first sample
  int tailMs = 100;              // released this long after the last has played
};

// Parses the arguments (argv[0] first). On --help or --version prints and
// sets `exitCode` to 0; on bad input sets `error` and `exitCode` to 2.
// Returns true when the program should go on.
bool parseKalcastOptions(const QStringList& arguments, KalcastOptions& options, QString* error, int* exitCode);

}  // namespace kal
