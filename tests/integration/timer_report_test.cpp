// The timer report of a host process, printed when the library unloads, under
// different values of "TIRSEL_TIMERS".

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

// Standard output of the host program; value null runs it without the variable.
std::string hostOutput(const char* value, const char* argument = "")
{
    std::string command = value ? std::string("env TIRSEL_TIMERS='") + value + "' " : "env -u TIRSEL_TIMERS ";
    command += std::string("'") + ZEL_TIMER_REPORT_HOST + "' " + argument;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(0, pclose(pipe)) << command;
    return output;
}

std::string literal(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

std::string padded(std::string text)
{
    text.resize(std::max<std::size_t>(50, text.size()), ' ');
    return text;
}

const std::string seconds = "-?[0-9]+\\.[0-9]{4}";
const std::string value = "[ 0-9-]{3}[0-9]\\.[0-9] (us|ms|s )";
const std::string disabledLines = literal("host: enabled 0, load count 0\nhost: end of main\n");
const std::string silentLines = literal("host: enabled 1, load count 2\nhost: end of main\n");
const std::string starting = literal(padded("host.section") + " is starting\n");
const std::string lapLine = literal("host.section took ") + seconds + literal(" seconds\n");
const std::string stopLine = literal("host.section took ") + seconds + literal(" seconds. done\n");
const std::string report =
    literal("\nTiming results:\n  " + padded("host.load") + "    500.0 ms in 2 calls\n  " + padded("host.section") +
            "   ") +
    value +
    literal(" in 2 calls\n  " + std::string(51, 'w') + "\n" + std::string(51, ' ') + " 500.0 us\nEnd of report\n\n");

}

TEST(TimerReport, HostProcessUnderEveryKindOfSetting)
{
    struct Case
    {
        const char* value;
        std::string pattern;
    };
    const Case cases[] = {
        {nullptr, disabledLines},
        {"", disabledLines},
        {"-1", disabledLines},
        {"-99999999999999999999", disabledLines},
        {"0", silentLines},
        {"abc", silentLines},
        {"1", silentLines + report},
        {"2", stopLine + silentLines + report},
        {"3", lapLine + stopLine + silentLines + report},
        {"4", starting + lapLine + starting + stopLine + silentLines + report},
        {"99999999999999999999", starting + lapLine + starting + stopLine + silentLines + report},
    };
    for (const Case& c : cases) {
        const std::string output = hostOutput(c.value);
        EXPECT_TRUE(std::regex_match(output, std::regex(c.pattern)))
            << "TIRSEL_TIMERS=" << (c.value ? c.value : "(unset)") << ":\n"
            << output;
    }
}

TEST(TimerReport, AnUnusedPoolPrintsNothing)
{
    EXPECT_EQ("host: end of main\n", hostOutput("4", "untouched"));
}
