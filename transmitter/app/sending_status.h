// kalcast's sending status at the right of its status line: whether the
// picture signal is going out, how many picture periods have gone, and the
// level of the last one.
#pragma once

#include <QLabel>
#include <cstdint>

#include "transmitter/app/output_level.h"

namespace kal {

class SendingStatus : public QLabel {
 public:
  explicit SendingStatus(QWidget* parent = nullptr);

  // Nothing goes out; `why` (may be empty) is in the tooltip.
  void showIdle(const QString& why);
  // `periods` handed to the output so far, the level of the last made, and
  // where it goes (a device or a file).
  void showSending(std::int64_t periods, const OutputLevel& level, const QString& where);
};

}  // namespace kal
