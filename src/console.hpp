// The Lua console.
#pragma once

int cli_init(void);
void cli_exit(void);
