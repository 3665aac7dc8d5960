// For the display's own files, which must not see the rest of the window host: the one sound call
// they need where the program ends at once.
#pragma once

// Silences the output at once and has it close, taking no lock: for where the program must end
// now (its display is gone). Later calls of audio_close find it stuck or closed.
void audio_stop_at_once();
