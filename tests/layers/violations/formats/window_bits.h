// A core header that reaches into a window folder: the layer check must refuse it.
#pragma once

#include "receiver/app/main_dialog.h"
