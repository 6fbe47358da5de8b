#version 430
// Darkens a thin border around each tile, so the grid reads clearly at any
// distance; the tile's own colour comes from the vertex stage.

flat in vec3 base;
in vec2 corner;

out vec4 colour;

const float border_start = 0.94;  // of the half-width from the centre

void main()
{
    vec2 from_centre = abs(corner);
    float edge = max(from_centre.x, from_centre.y);
    colour = vec4(edge > border_start ? 0.5 * base : base, 1.0);
}
