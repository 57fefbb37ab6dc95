// Whether a Google sign-in was handed to the system and the page has not yet
// been asked to refresh. Store true to set; exchange with false to take.
#pragma once

#include <atomic>
#include <memory>

namespace velmora {

using SignInHandoffFlag = std::shared_ptr<std::atomic<bool>>;

inline SignInHandoffFlag MakeSignInHandoffFlag() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace velmora
