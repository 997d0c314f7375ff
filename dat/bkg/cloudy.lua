-- A system wrapped in thin gas: a far galaxy and the system's star behind two
-- depths of slow haze, each one full-screen pass of a small shader (renderbg)
-- that blends two drifting samples of the cloud texture, and one faint veil of
-- cloud in front of the dust. The gas is drawn by renderbg rather than as
-- background images, so the system map counts the star, not the clouds.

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

function background ()
   local galaxy = tex.open( "gfx/bkg/galaxy.png" )
   local star   = tex.open( "gfx/bkg/star.png" )
   if galaxy then
      bkg.image( galaxy, 2000 * (rnd.rnd() - 0.5), 1200 * (rnd.rnd() - 0.5), 0.02, 1.8, colour.new( 0.8, 0.7, 1.0, 0.7 ) )
   end
   if star then
      bkg.image( star, 4000 * (rnd.rnd() - 0.5), 4000 * (rnd.rnd() - 0.5), 0.05, 0.7 )
   end
   cloud = tex.open( "gfx/bkg/cloud.png" )
   if not cloud then
      return
   end
   bkg.image( cloud, 0, 0, 0.3, 4, colour.new( 0.6, 0.5, 0.8, 0.3 ), true )

   haze = shader.new( haze_frag, haze_vert )
   -- The far depth barely follows the camera; the near one drifts more and is brighter.
   depths = {
      { colour.new( 0.45, 0.35, 0.6, 0.35 ), 1e-5, 1 },
      { colour.new( 0.7, 0.55, 0.9, 0.25 ), 4e-5, 0.6 },
   }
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
   haze:sendRaw( "u_time", t )
   for i, d in ipairs( depths ) do
      local T = transform.new():translate( x * d[2], y * d[2] ):scale( d[3] * w / 1024, d[3] * h / 1024 )
      gfx.renderTexH( cloud, haze, screen[3], d[1], T )
   end
end
