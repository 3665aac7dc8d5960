#pragma once

// Modal; puts back the screen area it covered before it returns.
void show_about_box();
// No box open. A run ended with the box open leaves its buffer, which goes with the old heap.
void about_box_power_on();
