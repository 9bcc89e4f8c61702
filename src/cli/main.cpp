// lumenquill-cli: the codec and the image files from the command line, no GUI.
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/commands.hpp"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return cli::run(args, stdin, stdout, stderr);
}
