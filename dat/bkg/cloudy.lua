-- A system inside a nebula's reach: the nebula itself far off, the system's
-- star, and two depths of slow haze in the nebula's colours, each one
-- full-screen pass of a small shader (renderbg) that blends two drifting
-- samples of the tiling cloud mask. The haze is drawn by renderbg rather than
-- as background images, so the system map counts the star, not the clouds.
-- Which nebula follows the system's name (bkg/lib/sky.lua).
local sky = require "bkg/lib/sky"

local cloud, haze, depths, screen, t
local haze_vert = [[
#version 140
uniform mat4 ClipSpaceFromLocal;
uniform mat4 ViewSpaceFromLocal;
in vec2 VertexPosition;
in vec2 VertexTexCoord;
out vec2 uv;
void main() {
   uv = (ViewSpaceFromLocal * vec4(VertexTexCoord, 0.0, 1.0)).xy;
   gl_Position = ClipSpaceFromLocal * vec4(VertexPosition, 0.0, 1.0);
}
]]

local haze_frag = [[
#version 140
uniform sampler2D MainTex;
uniform vec4 ConstantColor;
uniform float u_time;
in vec2 uv;
out vec4 colour_out;
void main() {
   float a = texture(MainTex, uv + vec2(0.011, 0.004) * u_time).a;
   float b = texture(MainTex, uv * 1.7 - vec2(0.006, 0.009) * u_time).a;
   colour_out = ConstantColor * vec4(1.0, 1.0, 1.0, a * b);
}
]]

-- Each nebula with the colours of its far and near haze.
local nebulae = {
   { "gfx/bkg/nebula_violet.webp", { 0.45, 0.3, 0.7 }, { 0.75, 0.45, 0.85 } },
   { "gfx/bkg/nebula_teal.webp", { 0.2, 0.45, 0.6 }, { 0.4, 0.75, 0.85 } },
   { "gfx/bkg/nebula_ember.webp", { 0.6, 0.3, 0.2 }, { 0.9, 0.6, 0.35 } },
}

function background ()
   local r = sky.rng()
   local n = sky.pick( r, nebulae )
   sky.place( tex.open( n[1] ), r( -260, 260 ), r( -160, 160 ), 0.006, r( 0.85, 1 ) )
   sky.sun( r, "gfx/bkg/star.png", 0.4, 0.6 )
   sky.stars( r, math.floor( r( 45, 65 ) ) )

   cloud = tex.open( "gfx/bkg/cloud.png" )
   haze = shader.new( haze_frag, haze_vert )
   -- The far depth barely follows the camera; the near one drifts more.
   local f, c = n[2], n[3]
   depths = {
      { colour.new( f[1], f[2], f[3], 0.22 ), 1e-5, 1.3 },
      { colour.new( c[1], c[2], c[3], 0.14 ), 4e-5, 0.7 },
   }
   t = 1000 * r()
end

function renderbg( dt )
   if not haze then
      return
   end
   t = t + dt
   local w, h = gfx.dim()
   if not screen or screen[1] ~= w or screen[2] ~= h then
      screen = { w, h, transform.ortho( 0, w, 0, h, -1, 1 ):scale( w, h ) }
   end
   -- The haze scrolls a little with the camera so that it reads as far away.
   local x, y = camera.get():get()
   haze:sendRaw( "u_time", t )
   for i, d in ipairs( depths ) do
      local T = transform.new():translate( x * d[2], y * d[2] ):scale( d[3] * w / 1024, d[3] * h / 1024 )
      gfx.renderTexH( cloud, haze, screen[3], d[1], T )
   end
end
