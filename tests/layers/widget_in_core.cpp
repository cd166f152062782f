// Built by the layers_widget_header test as if it were core code: the build
// must stop at the widget header.
#include <QtWidgets/QWidget>

int layerProbe() { return 0; }
