#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ScratchDir.h"

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command (no quoting needed: the tests' paths have no spaces), its standard
// output and error kept in the scratch folder.
inline RunResult RunCommand(const ScratchDir& dir, const std::string& command)
{
    const std::string out = dir.File("stdout.txt");
    const std::string err = dir.File("stderr.txt");
    const int wait = std::system((command + " >" + out + " 2>" + err).c_str());
    RunResult result;
    result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    return result;
}

// Runs the headless runner with args.
inline RunResult RunHeadless(const ScratchDir& dir, const std::string& args)
{
    return RunCommand(dir, std::string(HEADLESS_BIN) + " " + args);
}
