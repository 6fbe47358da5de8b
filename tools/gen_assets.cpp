// gen_assets.cpp - the asset generator's entry point: writes every mesh and
// image the game loads into one directory, the same bytes on every run, so
// the committed copies in assets/ can be checked against it.
//
// Usage: gen_assets <output directory>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "asset_meshes.h"
#include "asset_textures.h"
#include "tools/command_line.h"

namespace {

// High enough that the brick edges stay crisp when the image is magnified.
constexpr int jpeg_quality = 92;

struct mesh_asset {
    const char* file;
    const char* comment;
    std::function<obj_mesh_data()> make;
};

struct image_asset {
    const char* file;
    std::function<rgb_image()> make;
};

const std::vector<mesh_asset> mesh_assets{
    {"cube.obj", "block: a cube spanning -1..1, the whole image on each face", make_cube_mesh},
    {"monkey.obj", "target: a monkey head facing +z", make_monkey_mesh},
    {"projectile.obj", "shot and debris: a small octahedron", make_projectile_mesh},
    {"turret.obj", "turret: base on y = -10, barrel toward -z", make_turret_mesh},
};

const std::vector<image_asset> image_assets{
    {"brick.jpg", make_brick_texture},
    {"monster1.png", make_monster_texture},
    {"projectile.jpg", make_projectile_texture},
    {"turret.png", make_turret_texture},
};

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int write_text(const std::string& path, const std::string& text)
{
    // Binary mode: the same bytes on every platform, no newline translation.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out.good() ? 0 : 1;
}

int write_mesh(const std::string& dir, const mesh_asset& asset)
{
    const obj_mesh_data mesh = asset.make();
    const std::string path = dir + "/" + asset.file;
    if (write_text(path, to_obj_text(mesh, asset.comment)) != 0)
        return 1;
    std::printf("%s: %zu positions, %zu texture coordinates, %zu triangles\n", asset.file,
                mesh.positions.size(), mesh.texcoords.size(), mesh.triangle_count());
    return 0;
}

int write_image(const std::string& dir, const image_asset& asset)
{
    const rgb_image image = asset.make();
    const std::string path = dir + "/" + asset.file;
    const int failed = ends_with(path, ".png") ? write_png(path, image)
                                               : write_jpg(path, image, jpeg_quality);
    if (failed == 0)
        std::printf("%s: %d x %d\n", asset.file, image.width(), image.height());
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes every mesh and image the game loads into one directory.", "gen_assets"};
    std::string dir;
    app.add_option("directory", dir, "where the files go (it must exist)")
        ->required()
        ->check(CLI::ExistingDirectory);
    if (const std::optional<int> status = parse_command_line(app, argc, argv))
        return *status;
    int failures = 0;
    for (const mesh_asset& asset : mesh_assets)
        failures += write_mesh(dir, asset);
    for (const image_asset& asset : image_assets)
        failures += write_image(dir, asset);
    if (failures != 0)
        std::fprintf(stderr, "gen_assets: %d file(s) could not be written to %s\n", failures,
                     dir.c_str());
    return failures == 0 ? 0 : 1;
}
