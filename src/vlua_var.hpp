// Script variables.
#pragma once

void var_cleanup(void);
