// The launch sequence: assembles the application, runs it, and yields the
// process's exit status (0 after the last window closed, 101 on failure).
#pragma once

namespace velmora {

int Launch();

}  // namespace velmora
