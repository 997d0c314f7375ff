// The AI engine: Lua profiles and task stacks.
#pragma once

void ai_exit(void);
int ai_load(void);
