// What tests read of the machine and the hooks they pull, beyond what the program and the hosts
// see. Nothing in the program or the hosts includes this.
#pragma once

// Whether the graphics kernel is in graphics mode (between initgraph and closegraph).
bool graphics_active();

// The mouse driver's show/hide counter: 0 visible, below 0 hidden.
int mouse_cursor_counter();

// The next count far-heap allocations fail (farmalloc returns nullptr); power-on clears it.
void farmalloc_fail_next(int count);
