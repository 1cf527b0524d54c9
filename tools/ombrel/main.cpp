// `ombrel`: a command-line host for VST 2 modules.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/ombrel/AnalyzeCommand.h"
#include "tools/ombrel/CompareCommand.h"
#include "tools/ombrel/DemoCommand.h"
#include "tools/ombrel/InfoCommand.h"
#include "tools/ombrel/RenderCommand.h"
#include "tools/ombrel/VersionCommand.h"

namespace {

using namespace ombrel::tool;

// Goes to stdout when help is asked for and to stderr when no command is given.
constexpr char kUsage[] =
    "usage: ombrel COMMAND [options]\n"
    "\n"
    "  demo [DIR]                  render built-in material dry and wet into DIR\n"
    "                              (default ./ombrel-demo) and report its levels\n"
    "  render IN OUT               run an audio file through the module\n"
    "      --param NAME=VALUE      set a parameter (name or index; value 0 to 1, or a gain\n"
    "                              in dB as Gain=-6dB), repeatable\n"
    "      --block N               frames per block (default 512)\n"
    "      --tail SECONDS          render that much silence after the input\n"
    "      --format float|pcm16|pcm24   sample format of OUT\n"
    "      --quiet                 print nothing but errors and warnings\n"
    "  info [--json]               what a host sees of the module\n"
    "  analyze [--rate HZ] [--plot FILE.svg] [--csv FILE]\n"
    "                              magnitude, phase and group delay of the module\n"
    "                              (info and analyze take --param too)\n"
    "  compare A B [--quiet]       count the samples whose bits differ (exit 1 if any)\n"
    "  version                     the versions of ombrel and of the module (or --version)\n"
    "  help                        this text (or --help, also after a command)\n"
    "\n"
    "Every command but compare and help takes:\n"
    "  --plugin PATH               load this module instead of OmbrelDemo.so\n"
    "  --verbose                   show each request the module makes of the host\n";

// Errors in `compare` exit 2, because 1 there means "the files differ".
int errorStatus(const std::string& command)
{
    // A script can thus tell differing files from a comparison that could not be made.
    return command == "compare" ? 2 : 1;
}

// Every command prints through stdout, so its buffer is flushed and checked
// here, once for all: a write that failed (a full disk, /dev/full) fails the
// command, in one line, unless it failed already and has said why. A reader
// that has gone away (EPIPE, as after `ombrel info | head -1`) had what it
// wanted: no message, and the command's own status.
int checkedStandardOutput(const std::string& command, int status, bool failed)
{
    const bool earlier = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fflush(stdout) == 0 && !earlier)
        return status;
    const int error = errno ? errno : EIO;
    if (failed || error == EPIPE)
        return status;
    std::fprintf(stderr, "ombrel %s: cannot write to standard output: %s\n", command.c_str(),
                 std::strerror(error));
    return errorStatus(command);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, std::function<int(const std::vector<std::string>&)>> commands = {
        {"render", renderCommand},   {"compare", compareCommand}, {"info", infoCommand},
        {"analyze", analyzeCommand}, {"demo", demoCommand},       {"version", versionCommand},
    };
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::vector<std::string> words(argv + 2, argv + argc);
    std::string command = argv[1];
    if (command == "--version")
        command = "version";
    // After `--` a word "--help" is an operand, not a request for help.
    const auto optionsEnd = std::find(words.begin(), words.end(), "--");
    const bool helpAsked = std::find(words.begin(), optionsEnd, "--help") != optionsEnd;
    if (command == "help" || command == "--help" || command == "-h" || helpAsked) {
        std::fputs(kUsage, stdout);
        return checkedStandardOutput("help", 0, false);
    }
    const auto found = commands.find(command);
    if (found == commands.end()) {
        const bool option = command.starts_with('-') && command != "--";
        std::fprintf(stderr, "ombrel: unknown %s '%s' (see `ombrel help`)\n",
                     option ? "option" : "command", command.c_str());
        return 1;
    }
    int status = errorStatus(command);
    bool failed = true;
    try {
        status = found->second(words);
        failed = false;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ombrel %s: %s\n", command.c_str(), error.what());
    }
    return checkedStandardOutput(command, status, failed);
}
