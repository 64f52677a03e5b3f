/*
 * Ties the state machine to one hero: the callback given to it hands that hero to each state being
 * installed.
 */
#include "game/battle/NpcStateMachine.h"

NpcStateMachine::NpcStateMachine(std::weak_ptr<World> world, std::weak_ptr<Npc> npc_)
    : npc(std::move(npc_)), machine([this](NpcState& state) { state.setNpc(npc); }) {
    // Done in the body, when both members exist, because installing a state runs the callback,
    // which reads npc.
    setNpcState(std::make_shared<NpcStateNone>(std::move(world)));
}

void NpcStateMachine::setNpcState(std::shared_ptr<NpcState> state) { machine.setState(std::move(state)); }
