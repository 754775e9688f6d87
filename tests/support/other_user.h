// Bibliant - personal reference manager.
// A child process that runs as another user, for the tests that check that a peer of another
// user is refused. As root the child takes the user id of "nobody"; without root it enters a
// user namespace of its own whose second user id is mapped, by the set-user-id helpers
// newuidmap and newgidmap, onto the first id of the caller's subordinate range
// (/etc/subuid, /etc/subgid), so that the kernel sees a different user.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vellox::test {

// Runs `body` in a forked child as another user and returns the child's exit code (255 when
// it died of a signal). nullopt when this machine cannot give a child another user id, with
// `why` saying what is missing (for the test's skip message).
std::optional<int> RunAsAnotherUser(const std::function<int()>& body, std::string& why);

} // namespace vellox::test
