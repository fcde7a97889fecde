/*
 * Declares one entry point per sub-command, all of one shape: the argument strings go in and an
 * int comes back. RunExtract and RunInfo return 0 after help or success and 1 for a failure
 * reported on stderr.
 */
#pragma once
// The sub-commands of velmora-tool; each lives in its own source file.
#include <string>
#include <vector>

int RunInfo(const std::vector<std::string>& args);
int RunRender(const std::vector<std::string>& args);
int RunBench(const std::vector<std::string>& args);
int RunInstall(const std::vector<std::string>& args);
int RunUninstall(const std::vector<std::string>& args);
int RunConfigure(const std::vector<std::string>& args);
int RunMakeProject(const std::vector<std::string>& args);
int RunPack(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunThumbnail(const std::vector<std::string>& args);
