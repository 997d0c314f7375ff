-- Standing script of factions whose standing only scripts set (every faction a
-- script creates at run time uses it): kills and distress calls never move it,
-- and what it means follows the usual thresholds.
require("factions.standing.lib.standing").setup{ frozen = true }
