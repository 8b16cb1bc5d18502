// SPDX-License-Identifier: MIT
// The README and the manual page against the built program: every example
// they show is run and must give what they show, and every build or test
// command the README shows must be one that a test or CI script runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PtyHarness.h"
#include "ReadFile.h"
#include "Spawn.h"

namespace {

using namespace kw::e2e;
namespace fs = std::filesystem;

// KW_DOCS_SOURCE_DIR checks the documents of another checkout against this
// build (to try a change of the README before it lands).
const fs::path sourceDir =
    std::getenv("KW_DOCS_SOURCE_DIR") ? std::getenv("KW_DOCS_SOURCE_DIR") : KW_SOURCE_DIR;
const fs::path binaryDir = fs::path(KW_BINARY).parent_path();

using kw::test::readFile;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// A shell session as a document shows it: commands after "$ " (a line
// ending in a backslash goes on), each followed by the lines it prints.
struct Session {
    struct Step {
        std::string command;
        std::string output;
    };
    std::vector<Step> steps;
};

Session sessionFrom(const std::vector<std::string>& lines) {
    Session session;
    bool continued = false;
    for (const std::string& line : lines) {
        if (continued) {
            session.steps.back().command += "\n" + line;
        } else if (line.rfind("$ ", 0) == 0) {
            session.steps.push_back({line.substr(2), ""});
        } else if (!session.steps.empty()) {
            session.steps.back().output += line + "\n";
        }
        continued = !line.empty() && line.back() == '\\' && !session.steps.empty();
    }
    return session;
}

struct Result {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs a command line with sh in `directory`, the built program first on
// the PATH, standard input from /dev/null.
Result runShell(const std::string& command, const fs::path& directory) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const std::string script = "cd '" + directory.string() + "' && PATH='" + binaryDir.string() +
                               "':\"$PATH\" && " + "export PATH && " + command;
    const pid_t pid = kw::test::spawnWith({"/bin/sh", "-c", script}, pipeEnds[1], pipeEnds[1]);
    EXPECT_NE(pid, -1);
    ::close(pipeEnds[1]);
    Result result;
    result.output = kw::test::readAll(pipeEnds[0]);
    ::close(pipeEnds[0]);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return result;
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A picture gnuplot made: a PNG with its header, a size and drawn content.
void expectPicture(const fs::path& path) {
    ASSERT_TRUE(fs::exists(path)) << path;
    const std::string png = readFile(path);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_GE(bigEndian(png, 16), 320u);  // width
    EXPECT_GE(bigEndian(png, 20), 240u);  // height
    // An empty canvas compresses to a few hundred bytes; axes, labels and a
    // curve take thousands.
    EXPECT_GT(png.size(), 3000u);
}

class ScratchDirectory {
   public:
    ScratchDirectory() {
        char name[] = "/tmp/kw-docs-XXXXXX";
        if (::mkdtemp(name) != nullptr) path_ = name;
    }
    ~ScratchDirectory() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

   private:
    fs::path path_;
};

// Runs a document's shell session step by step in a scratch directory and
// checks what each step prints; pictures it makes must be real ones.
void expectSessionAsShown(const Session& session, const std::string& where) {
    ScratchDirectory scratch;
    for (const Session::Step& step : session.steps) {
        SCOPED_TRACE(where + ": $ " + step.command);
        const bool gnuplot = step.command.rfind("gnuplot", 0) == 0;
        if (gnuplot && ::access("/usr/bin/gnuplot", X_OK) != 0) {
            ADD_FAILURE() << "gnuplot is not installed (Debian package gnuplot-nox)";
            continue;
        }
        const Result result = runShell(step.command, scratch.path());
        EXPECT_EQ(withoutCarriageReturns(result.output), step.output);
        // What the output shows says how the command ends: a fault of the
        // calculation, a refusal, or success.
        // A batch's fault is a row with its error columns filled.
        static const std::regex faultLine("^kestrelwave: error .*|.*,[0-9]+,[0-9]+,[a-z /-]+$");
        static const std::regex refusalLine("^kestrelwave( [a-z-]+)?: .*");
        bool fault = false;
        bool refused = false;
        std::istringstream lines(step.output);
        for (std::string line; std::getline(lines, line);) {
            fault = fault || std::regex_match(line, faultLine);
            refused = refused || std::regex_match(line, refusalLine);
        }
        refused = refused && !fault;
        EXPECT_EQ(result.status, fault ? 3 : refused ? 2 : 0);
    }
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        if (entry.path().extension() == ".png") expectPicture(entry.path());
}

// --- README -----------------------------------------------------------------

struct CodeBlock {
    std::string language;
    std::vector<std::string> lines;
};

std::vector<CodeBlock> markdownCodeBlocks(const std::string& text) {
    std::vector<CodeBlock> blocks;
    bool inside = false;
    for (const std::string& line : splitLines(text)) {
        if (line.rfind("```", 0) == 0) {
            if (!inside) blocks.push_back({line.substr(3), {}});
            inside = !inside;
        } else if (inside) {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

TEST(Readme, ConsoleExamplesPrintWhatTheyShow) {
    int sessions = 0;
    for (const CodeBlock& block : markdownCodeBlocks(readFile(sourceDir / "README.md"))) {
        if (block.language != "console") continue;
        const Session session = sessionFrom(block.lines);
        EXPECT_FALSE(session.steps.empty()) << "a console block without a command";
        expectSessionAsShown(session, "README");
        ++sessions;
    }
    EXPECT_GT(sessions, 0) << "no console examples found in the README";
}

// The words of a command, with a shell variable or command substitution in a
// script standing for any one word.
std::vector<std::string> commandWords(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool wordMatches(const std::string& scriptWord, const std::string& readmeWord) {
    if (scriptWord == readmeWord) return true;
    // "$x", ${x}, "$(...)" and -j"$jobs" stand for whatever the README puts there.
    static const std::regex variable(R"re("?\$(\{[^}]*\}|\([^)]*\)|[A-Za-z_][A-Za-z_0-9]*)"?)re");
    const std::string pattern = std::regex_replace(
        std::regex_replace(scriptWord, std::regex(R"([.^*+?()\[\]{}|\\])"), R"(\$&)"), variable, "\\S*");
    try {
        return std::regex_match(readmeWord, std::regex(pattern));
    } catch (const std::regex_error&) {
        return false;
    }
}

// Simple commands of a line: split at && ; and |, comments and "sudo" left out.
std::vector<std::string> simpleCommands(std::string line) {
    if (const std::size_t hash = line.find(" #"); hash != std::string::npos) line.resize(hash);
    if (!line.empty() && line[0] == '#') return {};
    std::vector<std::string> commands;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const bool end = i == line.size() || line[i] == ';' || line[i] == '|' ||
                         (line[i] == '&' && i + 1 < line.size() && line[i + 1] == '&');
        if (!end) continue;
        std::string command = line.substr(start, i - start);
        command.erase(0, command.find_first_not_of(" \t"));
        command.erase(command.find_last_not_of(" \t") + 1);
        if (command.rfind("sudo ", 0) == 0) command.erase(0, 5);
        if (!command.empty()) commands.push_back(command);
        start = i + ((i < line.size() && line[i] == '&') ? 2 : 1);
        if (i < line.size() && line[i] == '&') ++i;
    }
    return commands;
}

// A script command without what only wraps it: exec, env, timeout and its
// limit, variable assignments.
std::vector<std::string> unwrapped(std::vector<std::string> words) {
    static const std::regex assignment(R"([A-Za-z_][A-Za-z_0-9]*=.*)");
    std::size_t first = 0;
    while (first < words.size()) {
        if (words[first] == "exec" || words[first] == "env" || std::regex_match(words[first], assignment))
            ++first;
        else if (words[first] == "timeout")
            first += 2;
        else
            break;
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(first, words.size())));
    return words;
}

// A README command is run by a script when some command there has the same
// first word and the README's words in the same places (the script may pass
// more).
bool runBy(const std::vector<std::string>& scriptCommands, const std::string& readmeCommand) {
    const auto wanted = commandWords(readmeCommand);
    for (const std::string& scriptCommand : scriptCommands) {
        const auto words = unwrapped(commandWords(scriptCommand));
        if (words.size() < wanted.size()) continue;
        if (words.empty() || wanted.empty()) continue;
        // A program named by a variable alone ("$cpack") is the README's
        // program only when the variable is named after it.
        static const std::regex bareVariable(R"re("?\$\{?([A-Za-z_][A-Za-z_0-9]*)\}?"?)re");
        std::smatch name;
        bool all = std::regex_match(words[0], name, bareVariable)
                       ? fs::path(wanted[0]).filename().string() == name[1].str()
                       : wordMatches(words[0], wanted[0]);
        for (std::size_t i = 1; i < wanted.size() && all; ++i) all = wordMatches(words[i], wanted[i]);
        if (all) return true;
    }
    return false;
}

TEST(Readme, EveryShellCommandIsRunByATestOrCi) {
    // The scripts that tests and CI run.
    std::vector<std::string> scriptCommands;
    std::vector<fs::path> scripts;
    for (const char* folder : {".ci", "scripts", "tests"})
        for (const auto& entry : fs::recursive_directory_iterator(sourceDir / folder))
            if (entry.is_regular_file() &&
                (entry.path().extension() == ".sh" || entry.path().parent_path().filename() == ".ci"))
                scripts.push_back(entry.path());
    for (const fs::path& script : scripts)
        for (const std::string& line : splitLines(readFile(script)))
            for (const std::string& command : simpleCommands(line)) scriptCommands.push_back(command);
    ASSERT_FALSE(scriptCommands.empty());

    // Commands that are for a person at a real system, never for a test: each
    // with the reason. Anything else the README shows must be run.
    const std::pair<std::regex, const char*> forAPerson[] = {
        {std::regex(R"(apt install \.\./kestrelwave_\*\.deb)"),
         "installs system-wide; autopkgtest runs the package test on the same package installed"},
        {std::regex(R"(apt remove kestrelwave)"), "removes a system-wide install"},
        {std::regex(R"(cmake --install \S+ --prefix ~/\.local)"), "installs into the user's home"},
        {std::regex(R"(build/release/bench/kw_bench)"), "a measurement whose figures a person reads"},
        {std::regex(R"(build/release/bench/kw_sweep_terminal_bench \d+( \S+)*)"), "a measurement of minutes"},
        {std::regex(R"(build/release/bench/kw_start_up_bench \d+)"),
         "a measurement whose figures a person reads"},
        {std::regex(R"(build/release/bench/kw_csv_table_bench \d+ \d+( \S+)*)"), "a measurement of minutes"},
    };
    // Run by the tests of this file.
    const std::string runHere[] = {"scripts/run.sh"};
    std::vector<std::string> notRun;
    int commands = 0;
    for (const CodeBlock& block : markdownCodeBlocks(readFile(sourceDir / "README.md"))) {
        if (block.language != "sh") continue;
        for (const std::string& line : block.lines)
            for (const std::string& command : simpleCommands(line)) {
                ++commands;
                if (command.rfind("cd ", 0) == 0) continue;  // only where the next command runs
                bool exempt = false;
                for (const auto& [pattern, reason] : forAPerson)
                    exempt = exempt || std::regex_match(command, pattern);
                for (const std::string& here : runHere) exempt = exempt || command == here;
                if (!exempt && !runBy(scriptCommands, command)) notRun.push_back(command);
            }
    }
    EXPECT_GT(commands, 0);
    std::string list;
    for (const std::string& command : notRun) list += "\n  " + command;
    EXPECT_TRUE(notRun.empty()) << "README commands that no test or CI script runs:" << list;
}

// The quick start's first command builds the program alone in build/run and
// starts it here. Run only in the release tree, so that a run of every tree
// does not build it again each time; the first run builds it (CI's fresh
// root has built it already, in its first step).
TEST(Readme, RunScriptBuildsAndStartsTheProgram) {
    if (fs::weakly_canonical(binaryDir) != fs::weakly_canonical(sourceDir / "build/release"))
        GTEST_SKIP() << "the build under test is not build/release";
    PtyHarness pty;
    pty.start({}, {"/bin/bash", (sourceDir / "scripts/run.sh").string()});
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to continue ? ", std::chrono::seconds(300)));
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to begin program ? "));
    pty.pressEnter();
    endFromMenu(pty);
}

// --- the manual page -----------------------------------------------------

// The text of a roff line as man shows it, for the escapes the page uses.
std::string roffText(std::string line) {
    const std::pair<const char*, const char*> escapes[] = {{"\\-", "-"},   {"\\e", "\\"}, {"\\(ha", "^"},
                                                           {"\\(aq", "'"}, {"\\&", ""},   {"\\(ti", "~"}};
    for (const auto& [escape, text] : escapes)
        for (std::size_t at; (at = line.find(escape)) != std::string::npos;)
            line.replace(at, std::strlen(escape), text);
    return line;
}

struct Example {
    std::string section;
    std::vector<std::string> lines;
};

std::vector<Example> manPageExamples() {
    std::vector<Example> examples;
    std::string section;
    bool inside = false;
    for (const std::string& line : splitLines(readFile(sourceDir / "docs/kestrelwave.1"))) {
        if (line.rfind(".SH ", 0) == 0) section = line.substr(4);
        if (line == ".EX") {
            examples.push_back({section, {}});
            inside = true;
        } else if (line == ".EE") {
            inside = false;
        } else if (inside) {
            examples.back().lines.push_back(roffText(line));
        }
    }
    return examples;
}

// The single point that the page's error screen example names.
std::string errorScreenLine() {
    PtyHarness pty;
    startAtMenu(pty);
    pty.type("1\r");
    for (const char* reply : {"0.0006328\r", "0\r", "1000\r", "0.5\r"}) {
        EXPECT_TRUE(pty.waitUntil([&] { return pty.cursor().column > 10; }, "a prompt"));
        const int row = pty.cursor().row;
        pty.type(reply);
        EXPECT_TRUE(pty.waitUntil([&] { return pty.cursor().row != row; }, "the next prompt"));
    }
    EXPECT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
    std::string line = pty.rowText(10).substr(14);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// Printing to a file from the page's example: a distance table with a
// hardcopy goes to ./tables.txt in the directory the program starts in.
std::string hardcopyThroughExample(const std::string& command) {
    ScratchDirectory scratch;
    PtyHarness pty;
    startAtMenu(pty, {},
                {"/bin/sh", "-c", "cd \"$0\" && PATH=\"$1\":\"$PATH\" && export PATH && " + command,
                 scratch.path().string(), binaryDir.string()});
    pty.type("2\r0.0006328\r100\r0.5\r100\r200\r50\r");
    EXPECT_TRUE(pty.waitForText(17, 10, "Do you want HARDCOPY printout? <Y> or <N> ? "));
    pty.type("Y\r");
    EXPECT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to return to main menu ? "));
    pty.pressEnter();
    EXPECT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
    pty.type("4\r");
    ExitStatus status;
    EXPECT_TRUE(pty.waitForExit(status));
    return readFile(scratch.path() / "tables.txt");
}

TEST(ManPage, EveryExampleIsWhatTheProgramDoes) {
    int checked = 0;
    for (const Example& example : manPageExamples()) {
        std::string text;
        for (const std::string& line : example.lines) text += line + "\n";
        SCOPED_TRACE(example.section + ":\n" + text);
        if (example.section == "FORMULAS") continue;  // the formulas, not an example
        if (!example.lines.empty() && example.lines[0].rfind("$ ", 0) == 0) {
            expectSessionAsShown(sessionFrom(example.lines), "manual page");
        } else if (example.section == "SCREENS" && example.lines.size() == 1 &&
                   example.lines[0].rfind("Error No.", 0) == 0) {
            EXPECT_EQ(errorScreenLine(), example.lines[0]);
        } else if (example.lines.size() == 1 &&
                   example.lines[0] == "KESTRELWAVE_PRINTER=./tables.txt kestrelwave") {
            const std::string printed = hardcopyThroughExample(example.lines[0]);
            EXPECT_NE(printed.find("Kestrelwave Optics   "), std::string::npos) << printed;
            EXPECT_NE(printed.find("   150.000      100.3241       300.0000"), std::string::npos) << printed;
        } else {
            ADD_FAILURE() << "an example that no test checks; add it to this test";
            continue;
        }
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

}  // namespace
