// command_line.h - how the repo's programs read their arguments: CLI11
// parses, and this turns its outcome into the exit statuses scripts expect,
// the same as Python's argparse: --help prints the help and exits 0; a wrong,
// empty or out-of-range argument prints the usage and one line naming it,
// exit 2.
#pragma once

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

inline constexpr int usage_error_status = 2;

// The usage, then "program: error: message", on standard error.
inline int usage_error(const std::string& program, const std::string& usage,
                       const std::string& message)
{
    std::fprintf(stderr, "%s%s: error: %s\n", usage.c_str(), program.c_str(), message.c_str());
    return usage_error_status;
}

inline std::string usage_line(const CLI::App& app)
{
    return CLI::Formatter{}.make_usage(&app, app.get_name());
}

// Parses argv into app.  Returns the status main should exit with when the
// program must stop here (help printed, or an argument refused), else none.
inline std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv)
{
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        return usage_error(app.get_name(), usage_line(app), error.what());
    }
}

// A number from low to high inclusive.  Unlike CLI::Range it refuses NaN,
// which every comparison lets through.
template <typename T>
CLI::Validator within(T low, T high)
{
    std::ostringstream range;
    range << low << " to " << high;
    return CLI::Validator(
        [low, high, range = range.str()](std::string& input) -> std::string {
            T value{};
            const bool number = CLI::detail::lexical_cast(input, value);
            if (number && value >= low && value <= high)
                return {};
            return "Value " + input + " is not a number from " + range;
        },
        "from " + range.str());
}

// Refuses an empty value: a path or a name given as "" is a slip (a shell
// variable never set, say), not a request for the default.
inline const CLI::Validator non_empty(
    [](std::string& input) -> std::string {
        return input.empty() ? "Value is empty" : std::string();
    },
    "NOT EMPTY");
