/*
 * Installs the first state at construction, so a forwarded call finds a target.
 */
#include "game/battle/WorldStateMachine.h"

WorldStateMachine::WorldStateMachine() { machine.setState(std::make_shared<WorldStateNone>()); }
