-- A system wrapped in thin gas: tinted clouds at several depths, one of them
-- in front of the dust, over the default star field, and behind everything a
-- slow haze drawn by renderbg: one full-screen pass of a small shader that
-- blends two drifting samples of the cloud texture.

local cloud, haze, haze_col, screen, t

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

function background ()
   cloud = tex.open( "gfx/bkg/cloud.png" )
   if not cloud then
      return
   end
   local tint = colour.new( 0.7, 0.55, 0.9, 0.8 )
   for i = 1, 4 do
      local move = 0.02 + 0.03 * i
      bkg.image( cloud, 3000 * (rnd.rnd() - 0.5), 3000 * (rnd.rnd() - 0.5), move, 2 + rnd.rnd(), tint )
   end
   bkg.image( cloud, 0, 0, 0.3, 4, colour.new( 0.6, 0.5, 0.8, 0.3 ), true )

   haze = shader.new( haze_frag, haze_vert )
   haze_col = colour.new( 0.45, 0.35, 0.6, 0.35 )
   t = 1000 * rnd.rnd()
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
   local T = transform.new():translate( x * 1e-5, y * 1e-5 ):scale( w / 1024, h / 1024 )
   haze:sendRaw( "u_time", t )
   gfx.renderTexH( cloud, haze, screen[3], haze_col, T )
end
