// Core code using Qt Widgets: the layer check must refuse it.
#include <QLabel>
