// The lines of the program's debug.txt that tell the lifecycle bench what
// the program did, and how it reads them (the message part of a line, as
// source/ writes it with qDebug: strings quoted).
//   update_device_state_Handler "CAM0002" 10            a camera's state report
//   update_device_state_Handler "CAM0002" 4 (after 3 reports not logged)
//   oneWindowDevice_list num : "204 devices"            the list's build begins
//   set load_deviceList_succeed flag true               the list is built
//   user_singout_Handler                                a sign-out begins
//   P2P_connect "DEAD0001" servers ... ret -3           a connect's result
//   P2P_connect_ahead_Thread_timer.start / ... stop     a camera's retry timer
#pragma once

#include <string>

#include "program_log.h"

namespace livebench {

// The message of a line: without the time and level before it and the
// "(file:..., line:..., func: ...)" tail after it (a function's name there
// is no message).
std::string messageOf(const std::string& line);

// Connection states of the reports (the device link's numbers).
constexpr int kStateOnline = 10;

// The state `camera` is reported in on this line, or -1 when the line is
// no state report of it.
int reportedState(const std::string& line, const std::string& camera);
// A report of `camera` in `state`; in any state but `state` when `other`.
ProgramLog::Match stateReport(const std::string& camera, int state, bool other = false);
// Any camera's state report.
ProgramLog::Match anyStateReport();

ProgramLog::Match listBuilt();
ProgramLog::Match signOutBegins();

// The lines that name P2P_connect, by kind: a connect's result (the connect
// runner's line), a retry timer's start or stop, and any other.
enum class ConnectLine { None, Result, Timer, Other };
ConnectLine connectLineKind(const std::string& line);

}  // namespace livebench
