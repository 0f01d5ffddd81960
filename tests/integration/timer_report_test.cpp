// The timer report of a host process, printed when the library unloads, under
// different values of "TIRSEL_TIMERS".

#include "support/line_pattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Standard output of the host program; value null runs it without the variable.
std::string hostOutput(const char* value, const char* argument = "")
{
    // A null value goes through env -u, so a setting inherited from the test's own environment
    // cannot reach the host; an empty value still sets the variable, to nothing.
    std::string command = value ? std::string("env TIRSEL_TIMERS='") + value + "' " : "env -u TIRSEL_TIMERS ";
    command += std::string("'") + ZEL_TIMER_REPORT_HOST + "' " + argument;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    // Reads to the end of the stream rather than to the host's last own line, because the report
    // comes only after main has returned.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(0, pclose(pipe)) << command;
    return output;
}

std::string padded(std::string text)
{
    // The larger of the two lengths keeps a long name whole: "host.section" (12 characters) gains
    // 38 spaces, while a name of 51 stays as it is.
    text.resize(std::max<std::size_t>(50, text.size()), ' ');
    return text;
}

// '#' is a lap time, '*' the total of the timed section.
const std::string histogramLine = "host: histogram 1 in the bins, 1 above\n";
// The host adds 2 calls to host.load before printing, so a count of 0 shows that a disabled pool
// drops them.
const std::string disabledLines = histogramLine + "host: enabled 0, load count 0\nhost: end of main\n";
const std::string silentLines = histogramLine + "host: enabled 1, load count 2\nhost: end of main\n";
const std::string starting = padded("host.section") + " is starting\n";
const std::string lapLine = "host.section took # seconds\n";
const std::string stopLine = "host.section took # seconds. done\n";

std::string reportText()
{
    // host.unused is fetched but never timed, and has no line here. The 51-character name exceeds
    // the 50 columns, so its time goes on a second line, without a call count for its single call.
    std::string text = "\nTiming results:\n";
    text += "  " + padded("host.load") + "    500.0 ms in 2 calls\n";
    text += "  " + padded("host.section") + "   * in 2 calls\n";
    text += "  " + std::string(51, 'w') + "\n";
    text += std::string(51, ' ') + " 500.0 us\n";
    text += "End of report\n\n";
    return text;
}
const std::string report = reportText();

}

TEST(TimerReport, HostProcessUnderEveryKindOfSetting)
{
    struct Case
    {
        const char* value;
        std::string pattern;
    };
    // From 1 upwards each level keeps the output of the one below and adds to it; numbers too long
    // for an integer act like -1 or 4 according to their sign.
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
        EXPECT_TRUE(Kova::Tirsel::Zel::Testing::matchesLinePattern(output, c.pattern))
            << "TIRSEL_TIMERS=" << (c.value ? c.value : "(unset)") << ":\n"
            << output;
    }
}

TEST(TimerReport, AnUnusedPoolPrintsNothing)
{
    EXPECT_EQ("host: end of main\n", hostOutput("4", "untouched"));
}
