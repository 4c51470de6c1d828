// glimpet: the desktop widget that shows the glance, with the small host that keeps it drawn.
#include <string>
#include <vector>

#include "glimpet/VondWidgets.hpp"

int main(int argc, char** argv) { return mv::VondWidgets::main(std::vector<std::string>(argv, argv + argc)); }
