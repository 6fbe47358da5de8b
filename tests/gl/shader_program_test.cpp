// shader_program_test.cpp - reading, echoing, compiling and linking shader
// files, checked through everything the loader prints.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "render/shader_program.h"

namespace {

// These four sequences are compared byte for byte as part of the loader's output, so changing a
// colour in the loader means changing it here too.
const std::string red = "\x1b[0;31m";
const std::string green = "\x1b[0;32m";
const std::string dim_green = "\x1b[2;32m";
const std::string reset = "\x1b[1;0m";

// 88 characters long and ending in a newline, so the comment lines that padded() appends start on
// a line of their own and the shader still compiles.
const std::string vertex_source =
    "#version 430\n"
    "in vec3 in_vertex;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(in_vertex, 1.0);\n"
    "}\n";

// Takes no input from an earlier stage, so it links after the vertex, tessellation or geometry
// source alike.
const std::string fragment_source =
    "#version 430\n"
    "out vec4 colour;\n"
    "void main()\n"
    "{\n"
    "    colour = vec4(1.0, 0.5, 0.25, 1.0);\n"
    "}\n";

// Passes a three-vertex patch through with all levels at 1. The programs here are only compiled
// and linked, never used to draw.
const std::string tess_control_source =
    "#version 430\n"
    "layout(vertices = 3) out;\n"
    "void main()\n"
    "{\n"
    "    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
    "    gl_TessLevelOuter[0] = 1.0;\n"
    "    gl_TessLevelOuter[1] = 1.0;\n"
    "    gl_TessLevelOuter[2] = 1.0;\n"
    "    gl_TessLevelInner[0] = 1.0;\n"
    "}\n";

// Weights the three corners by the barycentric gl_TessCoord, which places each generated vertex
// inside the patch.
const std::string tess_evaluation_source =
    "#version 430\n"
    "layout(triangles) in;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = gl_TessCoord.x * gl_in[0].gl_Position\n"
    "                + gl_TessCoord.y * gl_in[1].gl_Position\n"
    "                + gl_TessCoord.z * gl_in[2].gl_Position;\n"
    "}\n";

// Emits the incoming triangle unchanged. Its triangle input fits both the plain vertex case and
// the output of tess_evaluation_source.
const std::string geometry_source =
    "#version 430\n"
    "layout(triangles) in;\n"
    "layout(triangle_strip, max_vertices = 3) out;\n"
    "void main()\n"
    "{\n"
    "    for (int i = 0; i < 3; ++i) {\n"
    "        gl_Position = gl_in[i].gl_Position;\n"
    "        EmitVertex();\n"
    "    }\n"
    "    EndPrimitive();\n"
    "}\n";

// Valid in every stage's syntax, rejected by every stage's compiler.
const std::string broken_source =
    "#version 430\n"
    "void main()\n"
    "{\n"
    "    undeclared_name = 1.0;\n"
    "}\n";

// Compiles with a warning, so the log line printed on success has text.
const std::string warning_source =
    "#version 430\n"
    "#extension GL_FPS_no_such_extension : warn\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(0.0);\n"
    "}\n";

// Reads an input no vertex shader here writes: compiles, fails to link.
const std::string unmatched_input_source =
    "#version 430\n"
    "in vec3 shade;\n"
    "out vec4 colour;\n"
    "void main()\n"
    "{\n"
    "    colour = vec4(shade, 1.0);\n"
    "}\n";

// Compiles in any stage; a program made only of such stages has no main.
const std::string mainless_source =
    "#version 430\n"
    "float helper(float x)\n"
    "{\n"
    "    return x * 2.0;\n"
    "}\n";

// The driver's own wording, got by doing by hand what the loader does.
std::string shader_log(const std::string& source, GLenum type, bool& compiled)
{
    // The shader is made only for its log and deleted again. `compiled` tells the caller which
    // outcome line belongs after that log.
    const GLuint shader = glCreateShader(type);
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    compiled = ok != 0;
    std::vector<GLchar> log(SHADER_BUFFER_SIZE, '\0');
    glGetShaderInfoLog(shader, SHADER_BUFFER_SIZE, nullptr, log.data());
    glDeleteShader(shader);
    // Returning through the char pointer cuts the string at the terminator, so a compile without
    // messages gives an empty string rather than a buffer full of nulls.
    return log.data();
}

// Links the given stages by hand and returns the driver's link log. Compile results are not
// checked, so callers should pass sources that compile; otherwise the log is about the failed
// stage instead of the link.
std::string program_log(const std::vector<std::pair<std::string, GLenum>>& stages)
{
    const GLuint program = glCreateProgram();
    for (const auto& [source, type] : stages) {
        const GLuint shader = glCreateShader(type);
        const GLchar* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here; it goes when the program is deleted
        // below.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    std::vector<GLchar> log(SHADER_BUFFER_SIZE, '\0');
    glGetProgramInfoLog(program, SHADER_BUFFER_SIZE, nullptr, log.data());
    glDeleteProgram(program);
    return log.data();
}

std::string not_found(const std::string& name) { return "File not found:  " + name + "\n"; }

// The size is that of the text after line end translation, not of the file on disk. The 56
// characters of broken_source give "(56 bytes)", then the text itself and one more newline, which
// shows as a blank line because the source already ends in one.
std::string read_echo(const std::string& name, const std::string& text)
{
    return dim_green + "Read shader in file " + name + " (" + std::to_string(text.size()) +
           " bytes)\n" + reset + text + "\n";
}

// Everything one successful or failed compile of a readable file prints.
std::string compile_output(const std::string& name, const std::string& text, GLenum type)
{
    // Compiles the same text again to learn the driver's log, so it needs a current context and
    // counts on the driver giving the same log twice. Note where the reset goes: before the
    // newline on success, but after it on failure, with a second newline following.
    bool compiled = false;
    const std::string log = shader_log(text, type, compiled);
    return read_echo(name, text) + log + "\n" +
           (compiled ? green + "Compile Success" + reset + "\n"
                     : red + "Compile Failed\n" + reset + "\n");
}

// `source` followed by whole comment lines up to exactly `total` characters.
std::string padded(const std::string& source, std::size_t total)
{
    // `total` must not be below source.size(): the subtractions are unsigned and would wrap to a
    // huge count.
    std::string text = source;
    // Each added line is 2 + 77 + 1 = 80 characters. For vertex_source and a total of 99999, 99911
    // are left to fill: 1248 lines take 99840 and leave a rest of 71.
    while (total - text.size() > 80)
        text += "//" + std::string(77, 'x') + "\n";
    const std::size_t rest = total - text.size();
    // A rest of 71 becomes "//" and 69 x's, with no newline at the end. A rest of 1 has no room
    // for "//", so a newline fills it; a rest of 0 adds nothing.
    text += rest >= 2 ? "//" + std::string(rest - 2, 'x') : std::string(rest, '\n');
    return text;
}

// Puts a CR before each LF, so the result grows by one byte per line. The text passed in must not
// hold CR LF already, or its CRs would be doubled.
std::string with_crlf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Base of the loader tests. Each test gets its own scratch directory as working directory, made
// before SetUp runs, so shader files can be named without a path; the shader buffer is allocated
// once the context is known to exist.
class shader_test : public gl_test {
protected:
    void SetUp() override
    {
        gl_test::SetUp();
        // The base's assertion ends only the base's SetUp. Without this check the buffer would be
        // allocated for a test that has already failed.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(allocate_shader_buffer());
    }
    // gtest calls TearDown even after a fatal failure in SetUp, so free_shader_buffer() can be
    // reached with nothing allocated.
    void TearDown() override { free_shader_buffer(); }

    scratch_dir dir_;
};

TEST_F(shader_test, missing_file_is_reported_and_gives_no_shader)
{
    // Starts at 1 so that the 0 expected below can only come from the loader.
    GLuint shader = 1;
    const std::string out =
        capture_stdout([&] { shader = compile_shader_file("absent.glsl", GL_VERTEX_SHADER); });
    EXPECT_EQ(shader, 0u);
    EXPECT_EQ(out, not_found("absent.glsl"));
}

// A directory opens like any file; its one read gets nothing (EISDIR).
TEST_F(shader_test, directory_reads_0_bytes_and_gives_no_shader)
{
    ASSERT_TRUE(std::filesystem::create_directory("stage.glsl"));
    GLuint shader = 1;
    const std::string out =
        capture_stdout([&] { shader = compile_shader_file("stage.glsl", GL_VERTEX_SHADER); });
    EXPECT_EQ(shader, 0u);
    EXPECT_EQ(out, red + "File read problem, read 0 bytes" + reset + "\n");
}

// What is on disk, and what the loader should make of it.
struct read_case {
    const char* label;
    std::string on_disk;
    std::string read_as;  // the text after line end translation; empty when refused
    // Unused when read_as has text; the expected output is then put together from the echo and the
    // shader's own log.
    std::string refusal;  // the whole output when refused
    // Only the warning case sets this. In the other accepted cases the driver's log must be empty.
    bool log_has_text = false;
};

class shader_read_test : public shader_test, public testing::WithParamInterface<read_case> {};

TEST_P(shader_read_test, reads_within_the_buffer_and_refuses_the_rest)
{
    const read_case& c = GetParam();
    // Written in binary, so CR LF pairs reach the disk as they are and the translation is left to
    // the loader.
    write_file("stage.glsl", c.on_disk);
    GLuint shader = 0;
    const std::string out =
        capture_stdout([&] { shader = compile_shader_file("stage.glsl", GL_VERTEX_SHADER); });
    // An empty read_as marks a refusal: no shader, and the refusal message as the whole output, so
    // the text must not be echoed either.
    if (c.read_as.empty()) {
        EXPECT_EQ(shader, 0u);
        EXPECT_EQ(out, c.refusal);
        return;
    }
    // The output can hold nearly 100000 characters of echoed source, so only its start is shown on
    // failure.
    ASSERT_NE(shader, 0u) << out.substr(0, 2000);
    EXPECT_TRUE(glIsShader(shader));
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
    // The line printed before "Compile Success" is this shader's own log.
    std::vector<GLchar> log(SHADER_BUFFER_SIZE, '\0');
    // Read from the returned shader itself rather than through shader_log(), which ties the
    // printed line to this very object.
    glGetShaderInfoLog(shader, SHADER_BUFFER_SIZE, nullptr, log.data());
    EXPECT_EQ(log[0] != '\0', c.log_has_text) << log.data();
    const std::string expected = read_echo("stage.glsl", c.read_as) + log.data() + "\n" + green +
                                 "Compile Success" + reset + "\n";
    // EXPECT_EQ would print both strings in full, up to about 100000 characters each. Comparing
    // inside EXPECT_TRUE keeps the report to the two sizes and the first differing byte. The
    // mismatch call is given both ends, so it stops at the shorter string.
    EXPECT_TRUE(out == expected) << "got " << out.size() << " bytes, expected " << expected.size()
                                 << "; first difference at byte "
                                 << (std::mismatch(out.begin(), out.end(), expected.begin(),
                                                   expected.end())
                                         .first -
                                     out.begin());
    glDeleteShader(shader);
}

std::vector<read_case> read_cases()
{
    // The limit is written out here and in the sizes below, so another buffer length means
    // changing all of them. The cases place the edge exactly: 99999 characters are accepted and
    // 100000 refused.
    const std::string too_long =
        red + "Buffer Length of 100000 bytes Inadequate for File stage.glsl\n" + reset;
    const std::string largest = padded(vertex_source, 99999);
    // On disk past the buffer size, within it once CR LF becomes LF.
    const std::string crlf_largest = padded(vertex_source, 99999);
    // The CR LF cases show that the limit applies to the translated text. crlf_largest has 1254
    // lines ending in LF, so it takes 99999 + 1254 = 101253 bytes on disk, yet must be accepted;
    // one character more after translation must be refused.
    return {
        {"plain", vertex_source, vertex_source, ""},
        {"warning_in_log", warning_source, warning_source, "", true},
        {"empty", "", "", red + "File read problem, read 0 bytes" + reset + "\n"},
        {"largest_that_fits", largest, largest, ""},
        {"one_past_the_buffer", padded(vertex_source, 100000), "", too_long},
        {"far_past_the_buffer", padded(vertex_source, 250000), "", too_long},
        {"crlf_line_ends", with_crlf(vertex_source), vertex_source, ""},
        {"crlf_counted_after_translation", with_crlf(crlf_largest), crlf_largest, ""},
        {"crlf_still_too_long_after_translation", with_crlf(padded(vertex_source, 100000)), "",
         too_long},
    };
}

// gtest calls read_cases() while registering tests in InitGoogleTest, before the environment has
// made a context, so the function must not call GL.
INSTANTIATE_TEST_SUITE_P(files, shader_read_test, testing::ValuesIn(read_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(shader_test, compile_error_prints_the_log_then_fails)
{
    write_file("broken.glsl", broken_source);
    GLuint shader = 1;
    const std::string out =
        capture_stdout([&] { shader = compile_shader_file("broken.glsl", GL_FRAGMENT_SHADER); });
    EXPECT_EQ(shader, 0u);
    // Starts as true so that the assertion below proves shader_log() really reported a failed
    // compile.
    bool compiled = true;
    const std::string log = shader_log(broken_source, GL_FRAGMENT_SHADER, compiled);
    ASSERT_FALSE(compiled);
    // Makes sure the log has the expected content. With an empty log the comparison below would
    // pass without showing that the loader prints one.
    ASSERT_NE(log.find("undeclared_name"), std::string::npos) << log;
    EXPECT_EQ(out, read_echo("broken.glsl", broken_source) + log + "\n" + red +
                       "Compile Failed\n" + reset + "\n");
}

// One stage of a program: its file name and what that file holds.
struct stage_file {
    const char* name;  // null: the stage is not asked for
    const std::string* source;  // null: the file does not exist
    GLenum type;
};

// These number the stages in one order used throughout: the `stages` vector, the `reported` lists,
// the tables in present() and the arguments of build_shader_program. Changing one means changing
// them all.
constexpr int vertex = 0, tess_control = 1, tess_evaluation = 2, geometry = 3, fragment = 4;

struct build_case {
    const char* label;
    std::vector<stage_file> stages;  // vertex, tess control, tess evaluation, geometry, fragment
    std::vector<int> reported;       // the stages whose messages appear, in order
    bool links;
};

// Describes a stage whose file exists and holds `source`. Only the address is kept, so the string
// must outlive the test case; the file-level constants do, a temporary would not.
stage_file present(int stage, const std::string& source)
{
    static const char* const names[] = {"vertex.glsl", "tess_control.glsl",
                                        "tess_evaluation.glsl", "geometry.glsl", "fragment.glsl"};
    static const GLenum types[] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER,
                                   GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                   GL_FRAGMENT_SHADER};
    return {names[stage], &source, types[stage]};
}

// Keeps the file name but drops the source: build() then asks for the file without writing it, and
// the expected message is "File not found". The broken_source passed here is just a filler.
stage_file missing(int stage)
{
    stage_file s = present(stage, broken_source);
    s.source = nullptr;
    return s;
}

// Drops the name, so build() writes no file and passes null for the stage. The source pointer
// stays set but is not read, as long as the case leaves this stage out of `reported`.
stage_file unused(int stage)
{
    stage_file s = present(stage, broken_source);
    s.name = nullptr;
    return s;
}

// Five separate parameters make each case state every stage, in the order that the stage indices
// expect.
std::vector<stage_file> stages(stage_file v, stage_file tc, stage_file te, stage_file g,
                               stage_file f)
{
    return {v, tc, te, g, f};
}

class shader_build_test : public shader_test, public testing::WithParamInterface<build_case> {
protected:
    // Writes the files, builds, and returns the program and what was printed.
    GLuint build(std::string& out)
    {
        const auto& s = GetParam().stages;
        // Skips unused stages, which have no name, and missing ones, which have no source. The
        // scratch directory is new for each test, so a missing file cannot be left over from
        // another case.
        for (const stage_file& f : s)
            if (f.name != nullptr && f.source != nullptr)
                write_file(f.name, *f.source);
        GLuint program = 0;
        out = capture_stdout([&] {
            program = build_shader_program(s[vertex].name, s[tess_control].name,
                                           s[tess_evaluation].name, s[geometry].name,
                                           s[fragment].name);
        });
        return program;
    }

    // Joins the messages of the reported stages in order. In the vertex_missing case that is the
    // not-found line for vertex.glsl followed by the echo, log and result of fragment.glsl.
    // Nothing is added for linking, so the comparison also demands that a good link prints nothing
    // and that a failed stage leads to no link message.
    std::string expected_stage_output() const
    {
        std::string text;
        for (const int i : GetParam().reported) {
            const stage_file& f = GetParam().stages[static_cast<std::size_t>(i)];
            text += f.source == nullptr ? not_found(f.name)
                                        : compile_output(f.name, *f.source, f.type);
        }
        return text;
    }
};

TEST_P(shader_build_test, builds_in_stage_order_and_stops_where_it_must)
{
    const build_case& c = GetParam();
    std::string out;
    const GLuint program = build(out);
    // One exact comparison checks three things: which stages were read, in which order, and where
    // the build stopped.
    EXPECT_EQ(out, expected_stage_output());
    if (!c.links) {
        EXPECT_EQ(program, 0u);
        return;
    }
    ASSERT_NE(program, 0u);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // The shaders must still be attached after the link, one for each reported stage: 2 for
    // vertex_and_fragment, 5 for all_five_stages. A loader that detached them would fail here.
    GLint attached = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, static_cast<GLint>(c.reported.size()));
    glDeleteProgram(program);
}

std::vector<build_case> build_cases()
{
    // These must stay references. present() stores the address of what it is given, so local
    // copies would leave the returned cases pointing at destroyed strings.
    const auto& vs = vertex_source;
    const auto& fs = fragment_source;
    const auto& bad = broken_source;
    return {
        {"vertex_and_fragment",
         stages(present(vertex, vs), unused(tess_control), unused(tess_evaluation),
                unused(geometry), present(fragment, fs)),
         {vertex, fragment}, true},
        {"with_geometry",
         stages(present(vertex, vs), unused(tess_control), unused(tess_evaluation),
                present(geometry, geometry_source), present(fragment, fs)),
         {vertex, geometry, fragment}, true},
        {"with_tessellation",
         stages(present(vertex, vs), present(tess_control, tess_control_source),
                present(tess_evaluation, tess_evaluation_source), unused(geometry),
                present(fragment, fs)),
         {vertex, tess_control, tess_evaluation, fragment}, true},
        {"all_five_stages",
         stages(present(vertex, vs), present(tess_control, tess_control_source),
                present(tess_evaluation, tess_evaluation_source),
                present(geometry, geometry_source), present(fragment, fs)),
         {vertex, tess_control, tess_evaluation, geometry, fragment}, true},
        // A bad vertex stage still lets the fragment stage report itself.
        {"vertex_missing",
         stages(missing(vertex), unused(tess_control), unused(tess_evaluation), unused(geometry),
                present(fragment, fs)),
         {vertex, fragment}, false},
        {"vertex_fails",
         stages(present(vertex, bad), unused(tess_control), unused(tess_evaluation),
                unused(geometry), present(fragment, fs)),
         {vertex, fragment}, false},
        // A bad tessellation stage ends the build there: nothing later is read.
        {"tess_control_fails",
         stages(present(vertex, vs), present(tess_control, bad),
                present(tess_evaluation, tess_evaluation_source), unused(geometry),
                present(fragment, fs)),
         {vertex, tess_control}, false},
        {"tess_control_missing",
         stages(present(vertex, vs), missing(tess_control),
                present(tess_evaluation, tess_evaluation_source), unused(geometry),
                present(fragment, fs)),
         {vertex, tess_control}, false},
        {"tess_evaluation_fails",
         stages(present(vertex, vs), present(tess_control, tess_control_source),
                present(tess_evaluation, bad), present(geometry, geometry_source),
                present(fragment, fs)),
         {vertex, tess_control, tess_evaluation}, false},
        {"tess_evaluation_fails_without_control",
         stages(present(vertex, vs), unused(tess_control), present(tess_evaluation, bad),
                unused(geometry), present(fragment, fs)),
         {vertex, tess_evaluation}, false},
        // A bad geometry stage does not stop the fragment stage.
        {"geometry_fails",
         stages(present(vertex, vs), unused(tess_control), unused(tess_evaluation),
                present(geometry, bad), present(fragment, fs)),
         {vertex, geometry, fragment}, false},
        {"geometry_missing",
         stages(present(vertex, vs), unused(tess_control), unused(tess_evaluation),
                missing(geometry), present(fragment, fs)),
         {vertex, geometry, fragment}, false},
        {"fragment_fails",
         stages(present(vertex, vs), unused(tess_control), unused(tess_evaluation),
                unused(geometry), present(fragment, bad)),
         {vertex, fragment}, false},
        {"fragment_missing",
         stages(present(vertex, vs), unused(tess_control), unused(tess_evaluation),
                unused(geometry), missing(fragment)),
         {vertex, fragment}, false},
    };
}

// The first argument is just the prefix of the test names and has nothing to do with the stages()
// function above.
INSTANTIATE_TEST_SUITE_P(stages, shader_build_test, testing::ValuesIn(build_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A pair of sources that each compile alone and fail only when linked together. The pointers refer
// to file-level strings.
struct link_case {
    const char* label;
    const std::string* vertex;
    const std::string* fragment;
};

class shader_link_test : public shader_test, public testing::WithParamInterface<link_case> {};

// Expects both stages to be echoed and compiled first, then the program's log, then the link
// failure, with 0 returned in place of a program.
TEST_P(shader_link_test, link_failure_prints_the_program_log)
{
    const link_case& c = GetParam();
    write_file("vertex.glsl", *c.vertex);
    write_file("fragment.glsl", *c.fragment);
    GLuint program = 1;
    const std::string out = capture_stdout([&] {
        program = build_shader_program("vertex.glsl", nullptr, nullptr, nullptr, "fragment.glsl");
    });
    EXPECT_EQ(program, 0u);
    // Links the same two sources in the same order by hand, so the expected text is in this
    // driver's own words.
    const std::string log =
        program_log({{*c.vertex, GL_VERTEX_SHADER}, {*c.fragment, GL_FRAGMENT_SHADER}});
    // An empty log would let the comparison below pass even if the loader never printed the log.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(out, compile_output("vertex.glsl", *c.vertex, GL_VERTEX_SHADER) +
                       compile_output("fragment.glsl", *c.fragment, GL_FRAGMENT_SHADER) + log +
                       "\n" + red + "Link Failed" + reset + "\n");
}

// Two separate reasons for a failed link: an input `shade` that the vertex stage does not write,
// and two stages that hold only a helper function, so that neither has a main.
INSTANTIATE_TEST_SUITE_P(
    programs, shader_link_test,
    testing::Values(link_case{"fragment_input_never_written", &vertex_source,
                              &unmatched_input_source},
                    link_case{"no_main_anywhere", &mainless_source, &mainless_source}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
