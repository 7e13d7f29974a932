// The demo cameras by their part in the lifecycle bench.
#pragma once

namespace lifebench {

constexpr const char* kPlayedCamera = "CAM0001";   // Front door: played; its blink while played
constexpr const char* kIdleCamera = "CAM0002";     // Garden: its blink while not played
constexpr const char* kClickedCamera = "CAM0003";  // Hall: unreachable, then reachable and clicked
constexpr const char* kFoundCamera = "CAM0004";    // Garage: never Online until started

}  // namespace lifebench
