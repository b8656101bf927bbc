// Processes that a server started and that outlived it. Those still in the
// server's process group die with it (ChildProcess); those that left the
// group (setsid, setpgid) are re-parented to the client, which has made
// itself their reaper, so it can find them among its children and end them.
#pragma once

#include <sys/types.h>

#include <span>

namespace quor::driver {

/// Makes orphaned descendants of this process its children; false when the
/// kernel refuses.
bool becomeSubreaper();

/// Reaps, without waiting, every ended child that is not one of `servers`.
void reapOrphans(std::span<const pid_t> servers);

/// Kills and reaps every child, and every child those leave behind, until
/// none is left. Called once no server runs.
void endOrphans();

}  // namespace quor::driver
