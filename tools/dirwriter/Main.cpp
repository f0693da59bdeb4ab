/*
 * Hands the arguments after the program name to RunCommandLine and returns its status.
 */
#include "tools/dirwriter/CommandLine.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qv::dirwriter::RunCommandLine(args, std::cout, std::cerr);
}
