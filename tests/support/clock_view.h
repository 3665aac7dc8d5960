// The clock view entered as the program's start-up enters it, for tests and benchmarks that drive
// the clock update alone.
#pragma once

// Graphics entered, the mouse driver reset, the view's palette and the face drawn in copy mode,
// then the XOR mode, the update reset and the cursor shown: the next clock_tick(0) draws all.
void enter_clock_view();
