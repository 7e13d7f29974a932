// dead_cameras_bench --life: the program's life cycle beside N dead cameras
// (see the header of dead_cameras_bench.cpp). The arguments after --life.
#pragma once

namespace lifebench {

int runLife(int argc, char** argv);

}  // namespace lifebench
