-- Writes every callback and its arguments into `calls`.
had_gui = (gui ~= nil)
calls = {}
local function rec(name, ...)
   local args = {}
   for i = 1, select("#", ...) do args[i] = tostring(select(i, ...)) end
   calls[#calls + 1] = name .. "(" .. table.concat(args, ",") .. ")"
end
function create() creates = (creates or 0) + 1; create_saw_gui = (gui ~= nil); rec("create") end
function render(dt, dt_mod) renders = (renders or 0) + 1 end
function render_cooldown(frac, left) rec("render_cooldown", frac, left) end
function end_cooldown() rec("end_cooldown") end
function update_target() rec("update_target") end
function update_nav() rec("update_nav") end
function update_ship() rec("update_ship") end
function update_cargo() rec("update_cargo") end
function update_system() rec("update_system") end
function update_faction() rec("update_faction") end
function mouse_move(x, y) rec("mouse_move", x, y) end
function mouse_click(button, x, y, pressed) rec("mouse_click", button, x, y, pressed); return click_result end
