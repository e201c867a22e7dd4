// A build without the whole-picture decoder: no station decoder.
#include "receiver/station/auto_reception.h"

namespace kal {

std::unique_ptr<AutoReception> makeAutoReception() { return nullptr; }

}  // namespace kal
