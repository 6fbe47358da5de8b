#version 430
// The texel of texture unit 0 at the interpolated coordinate.

in vec2 texcoord;
uniform sampler2D surface;

out vec4 colour;

void main()
{
    colour = texture(surface, texcoord);
}
