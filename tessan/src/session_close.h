// Closing a session: break a pending connect, wait for the connect thread,
// close the transport session and free the record.
#pragma once

namespace tessan {

struct CloseResult {
  bool closedHere = false;  // this call closed it (not unknown, not another thread's)
  int handle = -1;          // the transport handle it held (-1: none)
};

// One thread closes a session: a call for a session that another thread is
// closing returns at once (closedHere false), so the receive thread never
// waits for a close that needs its lock. The wait for a pending connect
// holds no library lock, so closes on several threads overlap their waits
// and the receive thread goes on serving the other sessions; the record is
// freed under the receive lock, so the receive thread is never inside it.
CloseResult closeSession(const char* sn);

}  // namespace tessan
