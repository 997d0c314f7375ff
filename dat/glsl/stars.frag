// Stars and dust: the colour and brightness the vertex stage worked out.
in vec4 col;
out vec4 colour_out;

void main(void)
{
   colour_out = col;
}
