// Checked by the layers_ui_include test as if it were core code: including a
// window's header must fail the check.
#include "batch/ui/histogram.h"
