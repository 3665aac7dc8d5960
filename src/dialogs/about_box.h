#pragma once

// Modal; puts back the screen area it covered before it returns.
void show_about_box();
