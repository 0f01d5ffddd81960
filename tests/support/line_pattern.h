#ifndef ZEL_TESTS_SUPPORT_LINE_PATTERN_H
#define ZEL_TESTS_SUPPORT_LINE_PATTERN_H

// Matching of printed text that holds measured times: the text and the
// pattern have the same lines, and each line matches its pattern, in which
// '#' stands for a number printed as "%.4lf" (a sign, digits, a point and four
// digits) and '*' for any run of characters. Other characters match
// themselves.

#include <cctype>
#include <cstddef>
#include <string>

namespace Kova::Tirsel::Zel::Testing {

namespace LinePatternDetail {

inline bool matchLine(const char* text, const char* pattern)
{
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') {
        for (const char* rest = text;; ++rest) {
            if (matchLine(rest, pattern + 1)) return true;
            if (*rest == '\0') return false;
        }
    }
    if (*pattern == '#') {
        if (*text == '-') ++text;
        const char* digits = text;
        while (std::isdigit(static_cast<unsigned char>(*text))) ++text;
        if (text == digits || *text++ != '.') return false;
        for (int i = 0; i < 4; ++i)
            if (!std::isdigit(static_cast<unsigned char>(*text++))) return false;
        return matchLine(text, pattern + 1);
    }
    return *text == *pattern && matchLine(text + 1, pattern + 1);
}

inline std::string line(const std::string& text, std::size_t& start)
{
    const std::size_t end = text.find('\n', start);
    const std::string result = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? std::string::npos : end + 1;
    return result;
}

}

inline bool matchesLinePattern(const std::string& text, const std::string& pattern)
{
    std::size_t t = 0, p = 0;
    while (t != std::string::npos && p != std::string::npos)
        if (!LinePatternDetail::matchLine(LinePatternDetail::line(text, t).c_str(),
                                          LinePatternDetail::line(pattern, p).c_str()))
            return false;
    return t == p;
}

}

#endif
