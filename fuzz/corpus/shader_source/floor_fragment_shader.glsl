#version 430
// Chequers the tiles in two stone greys and darkens a thin border around
// each one, so the grid reads clearly at any distance.

flat in vec2 tile;
in vec2 corner;

out vec4 colour;

void main()
{
    bool dark = mod(tile.x + tile.y, 2.0) >= 1.0;
    vec3 base = dark ? vec3(0.30, 0.32, 0.35) : vec3(0.55, 0.57, 0.60);
    float edge = max(abs(corner.x), abs(corner.y));
    if (edge > 0.94)
        base *= 0.5;
    colour = vec4(base, 1.0);
}
