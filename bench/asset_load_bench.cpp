// asset_load_bench.cpp - what the worst images and meshes within the asset
// caps cost to load: each file is made here, then loaded by a fresh child
// process (this program run with --load-image or --load-mesh <path>), and
// its wall time and peak resident memory (getrusage of the child) printed.
// Prints its figures, asserts nothing.
//
// Usage: asset_load_bench [part of a case name]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../tests/gl/test_images.h"
#include "render/image_decode.h"
#include "render/obj_mesh.h"
#include "tools/command_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int largest_side = 4096;
constexpr const char* child_group = "Run by the benchmark in each child";
constexpr unsigned noise_seed = 16;

std::string noise(std::size_t bytes)
{
    std::mt19937 random(noise_seed);
    std::string out(bytes, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

// Rows of a filter byte (Paeth, the costliest to undo) and noise; tail
// bytes after them.
std::string noise_scanlines(int bytes_per_row, std::size_t tail)
{
    const std::string pixels = noise(static_cast<std::size_t>(bytes_per_row) * largest_side);
    std::string raw;
    raw.reserve(pixels.size() + largest_side + tail);
    for (int y = 0; y < largest_side; ++y) {
        raw += '\4';
        raw.append(pixels, static_cast<std::size_t>(y) * bytes_per_row, bytes_per_row);
    }
    return raw + std::string(tail, '\0');
}

std::string png16_rgba(bool compress, std::size_t tail)
{
    return png_from_scanlines(largest_side, largest_side, 16, 6,
                              noise_scanlines(8 * largest_side, tail), compress);
}

std::string jpeg_noise()
{
    const std::string pixels = noise(3u * largest_side * largest_side);
    return jpg_bytes(largest_side, largest_side, 3,
                     std::vector<unsigned char>(pixels.begin(), pixels.end()));
}

// Noise at quality 95 encoded progressively by ImageMagick (a dependency
// of the end-to-end tests), with its standard scan script: the costliest
// everyday progressive file of the largest size.  Empty without ImageMagick.
std::string jpeg_progressive_noise()
{
    const fs::path base = fs::temp_directory_path() / ("asset_load_bench_" + std::to_string(::getpid()));
    const fs::path ppm = base.string() + "_noise.ppm";
    const fs::path jpeg = base.string() + "_progressive.jpg";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << largest_side << ' ' << largest_side << "\n255\n"
            << noise(3u * largest_side * largest_side);
    }
    const std::string command = "convert '" + ppm.string() + "' -quality 95 -interlace JPEG '" +
                                jpeg.string() + "'";
    std::string bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(jpeg, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove(ppm);
    fs::remove(jpeg);
    return bytes;
}

// The progressive seed's frame claimed as 4096 by 4096, its scans repeated
// for as long as the scan budget (24 one-component passes) allows: the most
// block visits a progressive file may ask for.
std::string jpeg_progressive_many_scans()
{
    std::ifstream in(std::string(FPS_IMAGE_SEED_DIR) + "/brick_progressive.jpg", std::ios::binary);
    std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t sof = jpeg.find("\xff\xc2");
    put_be(jpeg, sof + 5, largest_side, 2);
    put_be(jpeg, sof + 7, largest_side, 2);
    const std::size_t first_scan = jpeg.find("\xff\xda");
    const std::size_t eoi = jpeg.rfind("\xff\xd9");
    std::string out = jpeg.substr(0, first_scan);
    constexpr int budget = 24;
    int passes = 0;
    for (bool room = true; room;) {
        room = false;
        for (std::size_t at = first_scan; at < eoi;) {
            std::size_t next = jpeg.find("\xff\xda", at + 2);
            next = next == std::string::npos || next > eoi ? eoi : next;
            const int components = static_cast<unsigned char>(jpeg[at + 4]);
            if (passes + components <= budget) {
                out += jpeg.substr(at, next - at);
                passes += components;
                room = true;
            }
            at = next;
        }
    }
    return out + "\xff\xd9";
}

std::string decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

// A grid of columns by rows quads, two triangles each, each grid point one
// position.  Texture coordinates: one per grid point, or (unique_corners)
// as many as the attribute budget leaves, dealt to the corners in turn, so
// that no two corners merge into one vertex.
std::string grid_mesh(int columns, int rows, bool unique_corners)
{
    std::string text;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            text += "v " + decimal(x * 0.001234567) + " " + decimal(y * 0.001234567) + " " +
                    decimal(std::sin(x * 0.01) * std::cos(y * 0.01)) + "\n";
    const long points = static_cast<long>(columns + 1) * (rows + 1);
    const long texcoords = unique_corners ? max_mesh_attributes - points : points;
    for (long t = 0; t < texcoords; ++t)
        text += "vt " + decimal(static_cast<double>(t % 1000) / 1000) + " " +
                decimal(static_cast<double>(t / 1000 % 1000) / 1000) + "\n";
    long corner = 0;
    const auto at = [&](int x, int y) {
        const long v = static_cast<long>(y) * (columns + 1) + x + 1;
        const long t = unique_corners ? corner++ % texcoords + 1 : v;
        return " " + std::to_string(v) + "/" + std::to_string(t);
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            text += "f" + at(x, y) + at(x + 1, y) + at(x + 1, y + 1) + "\n";
            text += "f" + at(x, y) + at(x + 1, y + 1) + at(x, y + 1) + "\n";
        }
    return text;
}

// As many position records as the budget allows, as long as the file cap
// allows, and one triangle that uses them.
std::string attributes_at_budget()
{
    std::string text = "vt 0 0\n";
    for (long i = 1; i < max_mesh_attributes; ++i)
        text += "v " + decimal(-0.1234567 * static_cast<double>(i % 97)) + " " +
                decimal(0.7654321 * static_cast<double>(i % 89)) + " -0.1234567\n";
    return text + "f 1/1 2/1 3/1\n";
}

// Polygons of max_face_corners corners until the triangulation budget is
// spent: convex ones, or spirals that wind twice round, whose ears the
// parser tries and rejects far more often.
std::string polygons_at_budget(bool spiral)
{
    const int n = max_face_corners;
    std::string text = "vt 0 0\n";
    for (int i = 0; i < n; ++i) {
        const double turn = (spiral ? 4.0 : 2.0) * M_PI * i / n;
        const double radius = spiral ? 1.0 + 3.0 * i / n : 1.0;
        text += "v " + decimal(radius * std::cos(turn)) + " " + decimal(radius * std::sin(turn)) +
                " 0\n";
    }
    std::string face = "f";
    for (int i = 1; i <= n; ++i)
        face += " " + std::to_string(i) + "/1";
    for (long work = 0; work + static_cast<long>(n) * n <= max_triangulation_work; work += n * n)
        text += face + "\n";
    return text;
}

// Pentagons, three triangles each, up to the triangle budget.
std::string pentagons_at_budget()
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 1.3 1 0\nv 0.5 1.6 0\nv -0.3 1 0\nvt 0 0\n";
    for (long t = 0; t + 3 <= max_mesh_triangles; t += 3)
        text += "f 1/1 2/1 3/1 4/1 5/1\n";
    return text;
}

// The file cap filled with statements the game ignores.
std::string unused_statements_at_file_cap()
{
    const std::string line = "l 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n";
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
    while (text.size() + line.size() <= max_mesh_file_bytes)
        text += line;
    return text;
}

struct bench_case {
    const char* name;
    const char* kind;  // "image" or "mesh"
    std::function<std::string()> make;
};

const std::vector<bench_case> cases = {
    {"jpeg_baseline_4096_noise_q95", "image", jpeg_noise},
    {"jpeg_progressive_4096_noise_q95", "image", jpeg_progressive_noise},
    {"jpeg_progressive_4096_24_passes", "image", jpeg_progressive_many_scans},
    {"png16_rgba_4096_noise_stored", "image", [] { return png16_rgba(false, 0); }},
    {"png16_rgba_4096_noise_deflated", "image", [] { return png16_rgba(true, 0); }},
    {"png16_rgba_4096_at_inflate_limit", "image",
     [] { return png16_rgba(false, std::size_t{1} << 20); }},
    {"mesh_triangles_at_budget", "mesh", [] { return grid_mesh(1000, 500, false); }},
    {"mesh_triangles_every_corner_unique", "mesh", [] { return grid_mesh(1000, 500, true); }},
    {"mesh_attributes_at_budget", "mesh", attributes_at_budget},
    {"mesh_convex_polygons_at_work_budget", "mesh", [] { return polygons_at_budget(false); }},
    {"mesh_spiral_polygons_at_work_budget", "mesh", [] { return polygons_at_budget(true); }},
    {"mesh_pentagons_at_triangle_budget", "mesh", pentagons_at_budget},
    {"mesh_unused_statements_at_file_cap", "mesh", unused_statements_at_file_cap},
};

// Refuses a filter that would leave no case to run.
const CLI::Validator names_a_case(
    [](std::string& part) -> std::string {
        for (const bench_case& c : cases)
            if (std::string(c.name).find(part) != std::string::npos)
                return {};
        return "no case's name contains " + part;
    },
    "PART OF A CASE NAME");

int load_in_this_process(const std::string& kind, const char* path)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return 2;
    if (kind == "image") {
        decoded_image image;
        return load_image_file(path, image) ? 0 : 1;
    }
    std::vector<mesh_vertex> vertices;
    std::vector<std::uint32_t> indices;
    return load_obj_mesh(vertices, indices, path, 1.0f, false, {1.0f, 1.0f});
}

void measure(const char* self, const bench_case& c, const fs::path& path)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string load = std::string("--load-") + c.kind;
        ::execl(self, self, load.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(3);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool loaded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("%-40s %9.1f %-8s %7.2f %9.0f\n", c.name, fs::file_size(path) / 1e6,
                loaded ? "loaded" : "REFUSED", seconds, usage.ru_maxrss / 1024.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"The worst images and meshes within the asset caps, each loaded by a fresh "
                 "process: wall time and peak memory.",
                 "asset_load_bench"};
    std::string only;
    app.add_option("case", only, "run only the cases whose name contains this")
        ->check(non_empty)
        ->check(names_a_case);
    // How each load reaches its own process.  Listed, not hidden: CLI11
    // leaves a hidden option's name out of its error messages.
    std::string image_path;
    std::string mesh_path;
    CLI::Option* load_image = app.add_option("--load-image", image_path, "load one image file")
                                  ->check(non_empty)
                                  ->group(child_group);
    CLI::Option* load_mesh = app.add_option("--load-mesh", mesh_path, "load one mesh file")
                                 ->check(non_empty)
                                 ->group(child_group)
                                 ->excludes(load_image);
    if (const std::optional<int> status = parse_command_line(app, argc, argv))
        return *status;
    if (load_image->count() > 0)
        return load_in_this_process("image", image_path.c_str());
    if (load_mesh->count() > 0)
        return load_in_this_process("mesh", mesh_path.c_str());
    const fs::path dir = fs::temp_directory_path() / ("asset_load_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("%-40s %9s %-8s %7s %9s\n", "file", "MB", "result", "s", "peak MB");
    for (const bench_case& c : cases) {
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos)
            continue;
        const fs::path path = dir / c.name;
        {
            const std::string bytes = c.make();
            std::ofstream(path, std::ios::binary).write(bytes.data(),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
        measure(argv[0], c, path);
        fs::remove(path);
    }
    fs::remove_all(dir);
    return 0;
}
