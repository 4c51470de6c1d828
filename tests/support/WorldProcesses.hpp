#pragma once
// The processes a test's temporary tree brought about: every process of this user whose command line or
// environment names the tree. A test ends them before it removes the tree, so that none lives on (a service
// that started late would make its folders again and run for good).
#include <string>
#include <vector>

namespace mv::testkit {

// The live processes (zombies left out) that name `root`, this one excepted.
std::vector<int> processesNaming(const std::string& root);

// Kills those processes, with the process group of each that leads one, and waits until they are gone.
// Returns their ids.
std::vector<int> endProcessesNaming(const std::string& root);

// Trees whose processes are ended, and which are removed, when the test program exits (a world never torn
// down, a test that called exit). A torn-down world takes its tree off the list.
void endAtExit(const std::string& root);
void forgetAtExit(const std::string& root);
void endTreesAtExit();   // the exit handler's part, run by the test main

// What a stand-in wrote on `fd` up to its first line feed, within `seconds` (a stand-in says it is ready so).
std::string firstLine(int fd, double seconds);

}  // namespace mv::testkit
