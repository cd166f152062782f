#pragma once

// The style every window draws with: Fusion, with the few stock pictures the
// main window shows at once (the overflow arrows of its menu bar and toolbar)
// drawn in code. Fusion's own are PNG files whose first use loads the image
// plug-ins, a cost every start would pay for arrows that rarely appear.
// Sets it on the application unless it is already in use.
void UseProgramStyle();
