#pragma once

namespace tolvanex {

// What a long task asks of the busy mark (the hourglass): show it while the task works, clear
// it when the task is done.
enum class BusyMark { Busy, Idle };

}  // namespace tolvanex
