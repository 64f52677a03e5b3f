#include <iostream>
#include <string>
#include <vector>

#include "tools/dbtool/DbTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return dbtool::run(args, std::cout, std::cerr);
}
