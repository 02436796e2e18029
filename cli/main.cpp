#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/Sv4Tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    return qmv::cli::FinishStandardOutput(qmv::cli::RunSv4Tool(arguments));
}
