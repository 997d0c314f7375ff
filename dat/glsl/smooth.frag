// Per-vertex colour, interpolated.
in vec4 col;
out vec4 colour_out;

void main(void)
{
   colour_out = col;
}
