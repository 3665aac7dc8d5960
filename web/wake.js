// The page's timer while it is hidden. Chromium holds a hidden page's own timers back to one wake
// a minute once it has been hidden five minutes, which would lose the chimes; a worker's timers
// are not held back, and its message wakes the page at once.
'use strict';
let timer = 0;
self.onmessage = function (event) {
  clearTimeout(timer);
  const turn = event.data[0], ms = event.data[1];
  if (ms >= 0) {
    timer = setTimeout(function () { self.postMessage(turn); }, ms);
  }
};
