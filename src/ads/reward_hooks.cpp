/*
 * Keeps the hooks as an engine service, where their setters and callers meet.
 */
#include "ads/reward_hooks.h"

#include "platform/engine.h"

namespace citybus {

RewardHooks& RewardHooks::of(Engine& engine) { return engine.service<RewardHooks>(); }

}  // namespace citybus
