// A very small test runner: Trosset's tests need neither Qt nor anything else.
// Cases register themselves; the runner prints each failure with its context
// and a closing summary, and the exit status tells CTest the verdict.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace minitest {

struct Case {
    const char* name;
    void (*run)();
};

// Built on first use, because registrars run during static initialisation, when a plain global
// vector defined in another source file might not exist yet.
inline std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

// Failed checks of the running case; runAll() sets it back to zero before each case.
inline int currentFailures = 0;
inline std::vector<std::string> contexts;

struct Registrar {
    Registrar(const char* name, void (*run)()) { cases().push_back({name, run}); }
};

// Names the table row being checked in failure messages.
struct Context {
    // Needs a named local variable: the text stays listed until the scope ends, and nested
    // contexts leave in reverse order. Copying is deleted because a copy's destructor would pop an
    // entry that was never pushed.
    explicit Context(std::string text) { contexts.push_back(std::move(text)); }
    ~Context() { contexts.pop_back(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

// Control characters made visible, so two transcripts can be told apart by eye.
inline std::string show(const std::string& text) {
    std::string shown = "\"";
    for (char c : text) {
        switch (c) {
        case '\n':
            // Shows the escape and also breaks the line, so a long transcript is printed line by
            // line, indented under its opening quote.
            shown += "\\n\n     ";
            break;
        case '\r':
            shown += "\\r";
            break;
        case '\t':
            shown += "\\t";
            break;
        case '"':
            shown += "\\\"";
            break;
        default:
            shown += c;
        }
    }
    return shown + "\"";
}
// Sends literals and pointers through the escaping above instead of streaming them raw. The
// pointer must not be null.
inline std::string show(const char* text) {
    return show(std::string(text));
}
template <typename T> std::string show(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Only counts and prints. Nothing is thrown, so the case runs on after a failed check, and a test
// must itself guard an index or dereference that relies on one.
inline void fail(const char* file, int line, const std::string& message) {
    ++currentFailures;
    std::printf("%s:%d: FAILED", file, line);
    for (const std::string& context : contexts) {
        std::printf(" [%s]", context.c_str());
    }
    std::printf("\n  %s\n", message.c_str());
}

// The values are turned into text only on failure, but that code is compiled for each use, so both
// types must be strings or have an operator<<.
template <typename A, typename E>
void checkEqual(const A& actual, const E& expected, const char* expression, const char* file, int line) {
    if (!(actual == expected)) {
        fail(file, line,
             std::string(expression) + "\n  actual:   " + show(actual) + "\n  expected: " + show(expected));
    }
}

inline void check(bool condition, const char* expression, const char* file, int line) {
    if (!condition) {
        fail(file, line, expression);
    }
}

// Counts failed cases, not failed checks: a case with five failures adds one. The result serves as
// the exit status of main().
inline int runAll() {
    int failedCases = 0;
    for (const Case& testCase : cases()) {
        currentFailures = 0;
        std::printf("[ RUN      ] %s\n", testCase.name);
        testCase.run();
        std::printf("%s %s\n", currentFailures == 0 ? "[       OK ]" : "[  FAILED  ]", testCase.name);
        if (currentFailures != 0) {
            ++failedCases;
        }
    }
    std::printf("%zu cases run, %d failed: %s\n", cases().size(), failedCases,
                failedCases == 0 ? "PASSED" : "FAILED");
    return failedCases == 0 ? 0 : 1;
}

} // namespace minitest

// Declares the function, registers it through a static object, then opens the definition, so the
// braces after the macro become the body. Cases of one source file run in the order they are
// written.
#define TEST_CASE(name)                                                                                      \
    static void name();                                                                                      \
    static const minitest::Registrar name##Registrar(#name, name);                                           \
    static void name()

#define CHECK(condition) minitest::check((condition), #condition, __FILE__, __LINE__)
// Each argument is evaluated once, so a call with side effects can be checked directly.
#define CHECK_EQ(actual, expected) minitest::checkEqual((actual), (expected), #actual, __FILE__, __LINE__)

#define MINITEST_MAIN                                                                                        \
    int main() {                                                                                             \
        return minitest::runAll();                                                                           \
    }
