// The memory the program frees goes back to the system. glibc keeps what
// threads free in their own arenas, and by default raises its thresholds
// after big blocks were freed, so after a signed-in period whose cameras,
// plays and connects have all ended, tens of MiB per period would stay
// resident although nothing holds them.
//   keepFreedMemoryShort()  at start: fixed thresholds, so a block of a MiB
//                           or more is the system's again when it is freed,
//                           and an arena gives back what it has free at its
//                           end beyond a few MiB (the pictures' buffers are
//                           pooled, so no picture pays for this); and a few
//                           arenas shared by all threads, not one per thread
//                           as threads come and go;
//   returnFreedMemory()     when a signed-in period has ended: what the
//                           arenas still hold free is given back too.
#pragma once

void keepFreedMemoryShort();
void returnFreedMemory();
