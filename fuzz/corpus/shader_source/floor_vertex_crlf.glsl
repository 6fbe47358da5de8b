#version 430
// Spreads the 10000 instances of the floor square over a 100 x 100 grid of
// tiles centred on the origin, each tile 8 units wide.

in vec3 in_vertex;
uniform mat4 mvp;

flat out vec2 tile;
out vec2 corner;

const int tiles_per_row = 100;
const float tile_size = 8.0;

void main()
{
    ivec2 cell = ivec2(gl_InstanceID % tiles_per_row, gl_InstanceID / tiles_per_row);
    vec2 centre = (vec2(cell) - 0.5 * float(tiles_per_row - 1)) * tile_size;
    vec3 position = vec3(in_vertex.x * 0.5 * tile_size + centre.x, in_vertex.y,
                         in_vertex.z * 0.5 * tile_size + centre.y);
    tile = vec2(cell);
    corner = in_vertex.xz;
    gl_Position = mvp * vec4(position, 1.0);
}
