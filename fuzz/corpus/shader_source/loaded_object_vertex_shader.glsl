#version 430
// Places each instance with its model matrix from the shader storage block
// at binding 0 and hands the texture coordinate on.

in vec3 in_vertex;
in vec2 in_texcoord;
uniform mat4 vp;

layout(std430, binding = 0) readonly buffer instance_models {
    mat4 models[];
};

out vec2 texcoord;

void main()
{
    texcoord = in_texcoord;
    gl_Position = vp * models[gl_InstanceID] * vec4(in_vertex, 1.0);
}
